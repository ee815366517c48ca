// The "Published Successfully" dialog on the offscreen platform: the embed code, the HTML-code
// toggle and the mail of an EXE run (through a recording stand-in for the mail program).
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstdlib>

#include "model/NymLog.h"
#include "model/UILang.h"
#include "platform/files.h"
#include "platform/launcher.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "qt/SkinWidgets.h"
#include "qt_test_app.h"
#include "test_env.h"
#include "ui/frmPublishEnd.h"

namespace fs = std::filesystem;

namespace {

std::string S(const fs::path& p) { return platform::FromNativePath(p, '\\'); }

class PublishEndFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    StageSkinIntoHome();
    InitializeUILanguage(testenv::StageDir() / "UILanguages" / "UILangCFG.xml");
    InitializeAppLog();
  }
  void TearDown() override {
    platform::SetDesktopMailProgram("");
    FinalizeUILanguage();
  }
  testenv::TempDir dir_;
};

TEST_F(PublishEndFormTest, EmbedCodeTakesTheSizeAndKeepsTheNameAsTyped) {
  const std::string code = MakeEmbedCode("m900", 600, 400);
  const std::string expected =
      "<iframe src=\"m900/index.html\" width=\"600\" height=\"400\" style=\"border:0\" allowfullscreen "
      "title=\"Book\"></iframe>";
  EXPECT_EQ(expected, code);
  const std::string embed = EmbedTemplate();
  EXPECT_EQ(embed.find("<object"), std::string::npos);
}

TEST_F(PublishEndFormTest, HtmlCodeToggleSwitchesBetweenTheTwoHeights) {
  auto form = TBaseForm::Create<TPublishEndForm>();
  form->Name = "book";
  form->SwfWidth = 600;
  form->SwfHeight = 400;
  form->show();
  EXPECT_TRUE(form->BtnShowHTMLCode->isVisible());
  EXPECT_EQ(153, form->height());
  EXPECT_LE(471, form->width());
  EXPECT_NE(-1, form->mmHTMLCode->toPlainText().indexOf("src=\"book/index.html\""));
  form->BtnShowHTMLCode->click();
  EXPECT_EQ(324, form->height());
  EXPECT_TRUE(form->BtnCopyCode->isVisible());
  EXPECT_EQ(form->BtnShowHTMLCode->text().toStdString(), GetLangConstant("LANG_HIDEHTMLCODE"));
  form->BtnShowHTMLCode->click();
  EXPECT_EQ(153, form->height());
  EXPECT_FALSE(form->BtnCopyCode->isVisible());
  EXPECT_EQ(form->BtnShowHTMLCode->text().toStdString(), GetLangConstant("LANG_SHOWHTMLCODE"));
  form->close();

  auto exeForm = TBaseForm::Create<TPublishEndForm>();
  exeForm->Mode = 2;
  exeForm->show();
  EXPECT_FALSE(exeForm->BtnShowHTMLCode->isVisible());
}

// The language file reaches the buttons inside the group box, and every text fits its button whole,
// also with the HTML code shown. A picture is written where TL_PUBLISH_END_SCREENSHOT names.
TEST_F(PublishEndFormTest, EveryTextOfTheLanguageFileFitsItsControl) {
  auto form = TBaseForm::Create<TPublishEndForm>();
  form->Name = "book";
  form->show();
  EXPECT_EQ(form->gbNext->title(), "What to do next?");
  EXPECT_EQ(form->BtnEmail->toolTip(), "Send the book by e-mail");
  EXPECT_EQ(form->BtnViewIt->toolTip(), "Open the published book");
  // Short, the dialog hides the code box: no sliver of it shows below the buttons.
  EXPECT_FALSE(form->mmHTMLCode->isVisible());
  EXPECT_EQ(CutOffTexts(*form), std::vector<std::string>{});
  form->BtnShowHTMLCode->click();
  EXPECT_TRUE(form->BtnCopyCode->isVisible());
  EXPECT_TRUE(form->mmHTMLCode->isVisible());
  EXPECT_EQ(CutOffTexts(*form), std::vector<std::string>{});
  // The buttons stay inside their group box and the box inside the dialog.
  for (QWidget* button : {static_cast<QWidget*>(form->BtnEmail), static_cast<QWidget*>(form->btnBrowse)})
    EXPECT_LE(button->geometry().right(), form->gbNext->width()) << button->objectName().toStdString();
  EXPECT_LE(form->gbNext->geometry().right(), form->width());
  if (const char* shot = std::getenv("TL_PUBLISH_END_SCREENSHOT")) form->grab().save(QString::fromUtf8(shot));
  form->close();
}

TEST_F(PublishEndFormTest, MailOfAnExeRunAttachesAZipHoldingOnlyTheExe) {
  ASSERT_TRUE(testenv::HaveTool("zipinfo"));
  const fs::path out = dir_ / "My Book";
  fs::create_directories(out / "files");
  testenv::WriteFile(out / "My Book.exe", "player and book");
  testenv::WriteFile(out / "files" / "other.txt", "not for the mail");
  const fs::path record = dir_ / "mail-args.txt";
  const fs::path script = dir_ / "fake-mail";
  testenv::WriteFile(script,
                     "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record.string() + "'\n");
  fs::permissions(script, fs::perms::owner_all);
  platform::SetDesktopMailProgram(script.string());

  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  auto form = TBaseForm::Create<TPublishEndForm>();
  form->Folder = S(dir_.path());
  form->Name = "My Book";
  form->Mode = 2;
  form->BtnEmailClick();

  const std::string args = testenv::ReadFile(record);
  const fs::path zip = out / "My Book.zip";
  EXPECT_NE(std::string::npos, args.find(zip.string())) << args;
  ASSERT_TRUE(fs::exists(zip));  // kept for the mail program, which may read it later
  std::string entries;
  EXPECT_EQ(0, testenv::RunCommand("zipinfo -1 '" + zip.string() + "'", &entries));
  EXPECT_EQ("My Book.exe\n", entries);
}

}  // namespace
