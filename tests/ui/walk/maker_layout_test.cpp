// The authoring window on the screens it is made for: 1366 x 768, 1920 x 1080 and a screen of twice
// the pixel density. Run once per screen (ctest's MakerLayout.At* tests give the offscreen platform
// the screen and name it in TL_EXPECT_SCREEN): the window and every dialog lie on the screen, and
// no caption of any sheet is cut off or drawn over another.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTabWidget>
#include <cstdio>
#include <cstdlib>

#include "../maker_fixture.h"
#include "layout_checks.h"
#include "model/MBook.h"
#include "model/QBProjects.h"
#include "qt/SkinWidgets.h"
#include "ui/GroupBar.h"
#include "ui/LookEditor.h"
#include "ui/MainForm.h"
#include "ui/MakerStart.h"
#include "ui/PageEditSheet.h"
#include "ui/frmAddImg.h"
#include "ui/frmAddLink.h"
#include "ui/frmAddText.h"
#include "ui/frmAddVideo.h"
#include "ui/frmBtnMargins.h"
#include "ui/frmDownloadSetting.h"
#include "ui/frmKeySetting.h"
#include "ui/frmMessage.h"
#include "ui/frmPublishEnd.h"
#include "ui/frmUpdate.h"
#include "ui/frmViewBg.h"
#include "ui/logic/BookSettings.h"
#include "ui/logic/ProjectCommands.h"

namespace fs = std::filesystem;

namespace {

class MakerLayout : public MakerWindowTest {
 protected:
  void SetUp() override {
    MakerWindowTest::SetUp();
    fs::copy(testenv::StageDir() / "res", testenv::Home() / "res",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
};

struct ScreenWanted {
  int width = 0, height = 0;
  double ratio = 1;
};

bool ParseScreen(const char* text, ScreenWanted& out) {
  return text && std::sscanf(text, "%dx%d@%lf", &out.width, &out.height, &out.ratio) == 3;
}

template <typename Form, typename... Args>
void CheckDialog(const std::string& name, std::vector<std::string>& problems, Args&&... args) {
  auto form = TBaseForm::Create<Form>(std::forward<Args>(args)...);
  form->show();
  for (const std::string& p : walk::LayoutProblems(*form, name)) problems.push_back(p);
  MakerWindowTest::Screenshot(*form, "layout_" + name);
  form->hide();
}

}  // namespace

TEST_F(MakerLayout, TheWindowAndItsDialogsFitTheScreen) {
  ScreenWanted wanted;
  ASSERT_TRUE(ParseScreen(std::getenv("TL_EXPECT_SCREEN"), wanted))
      << "run through ctest (MakerLayout.At1366x768, .At1920x1080, .At2x), which names the screen";
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  // The platform took the screen asked for: sizes in the window's own (logical) pixels.
  ASSERT_EQ(screen->geometry().size(), QSize(wanted.width, wanted.height));
  ASSERT_DOUBLE_EQ(screen->devicePixelRatio(), wanted.ratio);

  std::vector<std::string> problems;
  auto form = CreateMainWindowUnderSplash();
  form->show();
  ASSERT_TRUE(RunEventsUntil([&] { return form->isVisible() && form->Controller().Shown(); }));
  // The show handler makes the window 90 % of the screen.
  EXPECT_EQ(form->width(), qRound(wanted.width * 0.9));
  EXPECT_EQ(form->height(), qRound(wanted.height * 0.9));
  form->ProjectCommands().miNewClick();
  const std::string screenName = std::to_string(wanted.width) + "x" + std::to_string(wanted.height);

  for (const bool maximized : {false, true}) {
    if (maximized) {
      form->MaxScreenExecute();
      EXPECT_TRUE(RunEventsUntil([&] { return form->width() > qRound(wanted.width * 0.9); }));
    }
    const std::string state = maximized ? "maximized " : "";
    for (QWidget* sheet : {form->tsFile, form->tsPage, form->tsDesign, form->tsPublish}) {
      form->PcMain->setCurrentWidget(sheet);
      const std::string name = state + sheet->objectName().toStdString();
      for (const std::string& p : walk::LayoutProblems(*form, name)) problems.push_back(p);
      Screenshot(*form, "layout_" + screenName + (maximized ? "_max_" : "_") + sheet->objectName().toStdString());
    }
    // The design sheet's advanced settings, every group open once.
    form->PcMain->setCurrentWidget(form->tsDesign);
    TLookEditor& look = *form->LookEditor;
    look.BtnCustomizeClick();
    for (const char* group : {"GMainSettings", "GNavBar", "GButtonLayout", "GOtherSettings"}) {
      look.gbCustom->CollapseAll();
      look.gbCustom->SetOpen(group, true);
      for (const std::string& p : walk::LayoutProblems(*form, state + group)) problems.push_back(p);
    }
    look.BtnBackCategoryClick();
    // The publish sheet with the EXE options shown.
    form->PcMain->setCurrentWidget(form->tsPublish);
    form->BtnPublishEXE->click();
    for (const std::string& p : walk::LayoutProblems(*form, state + "tsPublish EXE")) problems.push_back(p);
    form->BtnPublishHTML->click();
  }
  form->RestoreScreenExecute();

  // The largest dialogs and a message box with a long text.
  TMBook book;
  InitNewBook(book);
  TQBProject project;
  CheckDialog<TViewBgForm>("TViewBgForm", problems, project);
  CheckDialog<TBtnMarginsForm>("TBtnMarginsForm", problems, project.navbtn());
  CheckDialog<TKeySettingForm>("TKeySettingForm", problems, project.navbtn());
  CheckDialog<TDownloadSettingForm>("TDownloadSettingForm", problems, book);
  CheckDialog<TAddTextForm>("TAddTextForm", problems);
  CheckDialog<TAddLinkForm>("TAddLinkForm", problems);
  CheckDialog<TAddImgForm>("TAddImgForm", problems);
  CheckDialog<TAddVideoForm>("TAddVideoForm", problems);
  CheckDialog<TUpdateForm>("TUpdateForm", problems);
  CheckDialog<TPublishEndForm>("TPublishEndForm", problems);
  const QString longText = QStringLiteral(
                               "The project could not be opened; nothing was loaded. The file is no project "
                               "of this program, or it was cut short while it was copied.\n\n") +
                           QStringLiteral("/home/someone/Documents/Magazines/2026/Spring/") + QString(60, 'x') +
                           QStringLiteral("/issue.vq");
  CheckDialog<TMessageForm>("TMessageForm", problems, platform::MessageIcon::Warning, QStringLiteral("Warning"),
                            longText, platform::MessageButtons::YesNoCancel);
  {
    // A word that cannot wrap (the path) still fits the box's text.
    TMessageForm box(platform::MessageIcon::Warning, QStringLiteral("Warning"), longText, platform::MessageButtons::Ok);
    const QString path = longText.section(QLatin1Char('\n'), -1);
    EXPECT_LE(box.lbMessage->fontMetrics().horizontalAdvance(path), box.lbMessage->width());
  }

  form->Controller().SetModified(false);
  form->close();
  form.reset();
  EXPECT_EQ(problems, std::vector<std::string>{});
}
