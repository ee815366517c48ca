// "Save as theme": the proposed name, the question for an existing theme, and the theme files the
// window's command writes.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "maker_fixture.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "qt/SkinWidgets.h"
#include "qt_test_app.h"
#include "ui/MainForm.h"
#include "ui/frmSaveAsTemplate.h"

namespace fs = std::filesystem;

using SaveAsTemplateTest = MakerWindowTest;

// A file already named custom1.xml takes the first name, so each case is offered custom2. None of
// the three cases writes a theme into the folder, so that offer stays the same from one case to
// the next.
TEST_F(SaveAsTemplateTest, ProposesAFreeNameAndAsksBeforeReplacing) {
  const fs::path folder = testenv::Home() / "themes";
  fs::remove_all(folder);
  fs::create_directories(folder);
  testenv::WriteFile(folder / "custom1.xml", "x");
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  const struct {
    const char* typed;
    int answer;
    int result;
    size_t questions;
  } cases[] = {{nullptr, 0, 1, 0}, {"custom1", platform::kIdCancel, 2, 1}, {"custom1", platform::kIdOk, 1, 1}};
  for (const auto& c : cases) {
    // An answer is queued only for the cases that expect a question, so none is left over to
    // answer a later one. Messages() grows over the whole loop, which is why each case counts from
    // its own starting size.
    if (c.answer) ui.QueueMessageResult(c.answer);
    const size_t before = ui.Messages().size();
    WhenModal<TSaveAsTemplateForm>([&](TSaveAsTemplateForm& form) {
      EXPECT_EQ(form.EdtName->text().toStdString(), "custom2");
      if (c.typed) form.EdtName->setText(QString::fromLatin1(c.typed));
      form.BtnOK->click();
    });
    std::string name;
    EXPECT_EQ(ShowSaveAsTemplate(folder.string(), name), c.result);
    // The name comes back even when the question is cancelled: the second case ends with result 2
    // and still returns "custom1".
    EXPECT_EQ(name, c.typed ? c.typed : "custom2");
    EXPECT_EQ(ui.Messages().size() - before, c.questions);
  }
}

TEST_F(SaveAsTemplateTest, TheCommandWritesTheThemeAndRefusesPathNames) {
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  auto form = TBaseForm::Create<TMainForm>();
  const fs::path custom = testenv::Home() / "res" / "templates" / "custom";
  fs::remove_all(custom);
  // From the custom folder "../evil" would lead to res/templates/evil.xml, the path checked below.
  // "mine" follows through the same window, which shows that the command still works after the
  // refusal.
  for (const char* typed : {"../evil", "mine"}) {
    WhenModal<TSaveAsTemplateForm>([&](TSaveAsTemplateForm& dialog) {
      dialog.EdtName->setText(QString::fromLatin1(typed));
      dialog.BtnOK->click();
    });
    form->ProjectCommands().miSaveAsTemplateClick();
  }
  EXPECT_FALSE(fs::exists(testenv::Home() / "res" / "templates" / "evil.xml"));
  EXPECT_TRUE(platform::FileExists(custom / "mine.xml"));
  EXPECT_EQ(testenv::RunCommand("xmllint --noout '" + (custom / "mine.xml").string() + "'"), 0);
}
