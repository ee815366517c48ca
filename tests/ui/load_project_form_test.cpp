// The "Load Project" dialog on the offscreen platform: a saved project loads with the reader's
// progress, a cancel and a file that is no project leave the caller's objects as they were and tell
// the user, and the file is not kept open.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>

#include "books/saved_projects.h"
#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/QBProjects.h"
#include "model/UILang.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "qt/SkinWidgets.h"
#include "qt_test_app.h"
#include "test_env.h"
#include "ui/frmLoadProject.h"

namespace fs = std::filesystem;
using testbooks::OpenHandlesTo;
using testenv::WriteFile;

namespace {

// Runs the dialog on real files and checks its result, 1 for loaded and 2 otherwise, together with
// the caller's project and book. Watch must be called before ShowLoadProjectForm, since it
// registers the hook that reaches the modal form, records the progress values and may press a
// button at one of them. The failure tests compare the project and book XML with before_ and
// beforeBook_ to show that nothing changed. Paths go in as S renders them, and the messages are
// expected to quote them in that same form.
std::string S(const fs::path& p) { return platform::FromNativePath(p, '\\'); }

class LoadProjectFormTest : public testbooks::LoadFixture {
 protected:
  void SetUp() override {
    TestApp();
    StageSkinIntoHome();
    InitializeUILanguage(testenv::StageDir() / "UILanguages" / "UILangCFG.xml");
    // The override replaces the base SetUp, so it has to be called explicitly; it runs last, once
    // the application and UI language are ready.
    LoadFixture::SetUp();
  }

  // Records the bar's values; presses `button` ("cancel", "close" or "") when the bar reaches `at`.
  void Watch(std::vector<int>& values, int at = -1, std::string button = "") {
    // The hook outlives this call, so at and button are copied, while values stays a reference and
    // must live until the dialog has closed.
    WhenModal<TLoadProjectForm>([&values, at, button](TLoadProjectForm& form) {
      EXPECT_EQ(form.lbTitle->text(), "Opening Project");  // translated through the UI language
      EXPECT_EQ(form.RzLabel1->text(), "Loading project...");
      EXPECT_EQ(form.size(), QSize(389, 148));
      QObject::connect(form.PbProgress, &QProgressBar::valueChanged, &form, [&values, &form, at, button](int value) {
        // The value is stored before the button is pressed, so the list includes the one that
        // triggered the press. The default of -1 matches none of the expected values, so nothing
        // is pressed.
        values.push_back(value);
        if (value != at) return;
        if (button == "cancel") form.BtnCancel->click();
        if (button == "close") form.btnClose->click();
      });
    });
  }
};

TEST_F(LoadProjectFormTest, ASavedProjectLoadsWithTheReadersProgress) {
  const fs::path file = SaveThreePages();
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  std::vector<int> values;
  Watch(values);
  EXPECT_EQ(ShowLoadProjectForm(S(file), current_, currentBook_), 1);
  EXPECT_EQ(values, (std::vector<int>{5, 10, 40, 70, 100}));
  EXPECT_TRUE(ui.Messages().empty());
  EXPECT_EQ(OpenHandlesTo(file), 0);

  testbooks::ExpectHoldsThreePages(file, current_, currentBook_);
}

TEST_F(LoadProjectFormTest, CancelOrCloseDuringTheLoadKeepsTheOpenProject) {
  const fs::path file = SaveThreePages();
  for (const char* button : {"cancel", "close"}) {
    SCOPED_TRACE(button);
    // A fresh scripted UI for each round keeps the expected message count at one.
    platform::ScriptedUi ui;
    platform::ScopedUi scoped(ui);
    std::vector<int> values;
    Watch(values, 10, button);
    EXPECT_EQ(ShowLoadProjectForm(S(file), current_, currentBook_), 2);
    // The press at 10 stops the load before its next step, so 40 is never reported.
    EXPECT_EQ(values, (std::vector<int>{5, 10}));
    EXPECT_EQ(current_.SaveToXMLText(), before_);
    EXPECT_EQ(testbooks::BookXml(currentBook_), beforeBook_);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, "Opening the project \"" + S(file) + "\" was cancelled; nothing was loaded.");
    EXPECT_EQ(OpenHandlesTo(file), 0);
  }
}

TEST_F(LoadProjectFormTest, AFileThatIsNoProjectIsReportedAndCanBeDeletedAfterwards) {
  const fs::path file = dir_ / "holiday.vq";
  WriteFile(file, std::string(200, 'x'));
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  std::vector<int> values;
  Watch(values);
  EXPECT_EQ(ShowLoadProjectForm(S(file), current_, currentBook_), 2);
  // The file is turned down before the first progress step, the 5 that a real project reports.
  EXPECT_TRUE(values.empty());
  EXPECT_EQ(current_.SaveToXMLText(), before_);
  EXPECT_EQ(testbooks::BookXml(currentBook_), beforeBook_);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].caption, "Error");
  // Searching with rfind from position 0 tests for a prefix, so the message may go on with further
  // detail.
  EXPECT_EQ(ui.Messages()[0].text.rfind("The project \"" + S(file) + "\" could not be opened; nothing was loaded.", 0),
            0u);
  // Checked separately from the removal below, because POSIX systems let a file be removed while
  // it is still open.
  EXPECT_EQ(OpenHandlesTo(file), 0);
  EXPECT_TRUE(fs::remove(file));
}

}  // namespace
