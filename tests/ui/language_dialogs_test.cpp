// The add-language and flag dialogs over a small res folder made by the test: a new language copied
// and stamped, refused codes, and a flag picture fitted to 24 pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

#include "model/NymLog.h"
#include "model/UILang.h"
#include "platform/files.h"
#include "platform/ui_services.h"
#include "qt/SkinWidgets.h"
#include "qt_test_app.h"
#include "test_env.h"
#include "ui/frmAddLang.h"
#include "ui/frmViewFlag.h"

namespace fs = std::filesystem;

namespace {

// Works two modal dialogs from inside their own event loops: a zero-delay timer finds the active
// modal widget, fills it and clicks a button, while the test waits in the Show call and then
// checks its result, 1 for accepted and 2 for cancelled. The timer has to be queued first, because
// the Show call returns only when the dialog closes. The fixture rebuilds the res folder before
// each test, so outcomes are read back as files there and as messages caught by the scripted UI.
void Png(const fs::path& file, int w, int h, QColor colour = Qt::blue) {
  fs::create_directories(file.parent_path());
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
}

class LanguageDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    StageSkinIntoHome();
    InitializeUILanguage(testenv::StageDir() / "UILanguages" / "UILangCFG.xml");
    InitializeAppLog();
    // SetUi hands back the UI it replaces. TearDown reinstalls that one, so no pointer to ui_
    // stays behind once the fixture is destroyed.
    previous_ = platform::SetUi(&ui_);
    res_ = testenv::Home() / "res";
    // A language folder or flag left over from another test would change which codes count as
    // taken, so the tree starts empty.
    fs::remove_all(res_);
    // The order matters: index 1 of the code list is expected to be "de". "fi" gets neither a flag
    // nor a folder here, which leaves it free for the flag tests.
    testenv::WriteFile(res_ / "langcode.xml",
                       "<?xml version=\"1.0\"?>\n<languages>\n  <language name=\"English\">en</language>\n"
                       "  <language name=\"Deutsch\">de</language>\n  <language name=\"Suomi\">fi</language>\n"
                       "</languages>\n");
    // These three files are the three entries the chooser test counts, with de in row 0 and en in
    // row 1.
    Png(res_ / "flags" / "none.png", 24, 24, Qt::gray);
    Png(res_ / "flags" / "de.png", 24, 16, Qt::black);
    Png(res_ / "flags" / "en.png", 24, 16, Qt::red);
    testenv::WriteFile(res_ / "languages" / "en" / "magazine.xml",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<language id=\"en\">\n"
                       "  <text name=\"LNG_LOADING\">Loading...</text>\n"
                       "  <text name=\"LNG_LANGUAGE_NAME\">English</text>\n</language>\n");
    testenv::WriteFile(res_ / "languages" / "en" / "toc.xml",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<language id=\"en\">\n"
                       "  <text name=\"LNG_TOC_TITLE\">Contents</text>\n</language>\n");
  }
  void TearDown() override {
    platform::SetUi(previous_);
    FinalizeUILanguage();
  }
  // Opens the add-language dialog, runs `fill` and presses OK; a dialog that stays open is cancelled.
  int AddLanguage(std::function<void(TAddLangForm&)> fill, std::string& code) {
    // The callback is captured by value, since the timer fires later, inside the dialog's modal
    // loop.
    QTimer::singleShot(0, [fill] {
      auto* f = qobject_cast<TAddLangForm*>(QApplication::activeModalWidget());
      ASSERT_NE(f, nullptr);
      fill(*f);
      f->BtnOK->click();
      // A refusal leaves the form open, so Cancel is queued to end the modal loop and the result
      // becomes 2. With f as the timer's context, the click is dropped if the form is destroyed
      // first.
      if (f->isVisible()) QTimer::singleShot(0, f, [f] { f->BtnCancel->click(); });
    });
    return ShowAddLanguage({"en"}, code);
  }
  fs::path res_;
  platform::ScriptedUi ui_;
  platform::UiServices* previous_ = nullptr;
};

TEST_F(LanguageDialogsTest, NewLanguageIsCopiedAndStamped) {
  std::string code;
  ASSERT_EQ(AddLanguage(
                [](TAddLangForm& f) {
                  EXPECT_EQ(f.CbxLangs->count(), 3);
                  EXPECT_EQ(f.CbxCopyFrom->currentText(), "en");
                  f.CbxLangs->setCurrentIndex(1);
                  // Calling the handler directly means the code field and flag checks below do not
                  // depend on whether setting the index from code triggers it.
                  f.CbxLangsChange();
                  EXPECT_EQ(f.EdtLang->text(), "de");
                  EXPECT_FALSE(f.ImgFlag->pixmap().isNull());
                },
                code),
            1);
  EXPECT_EQ(code, "de");
  const std::string magazine = testenv::ReadFile(res_ / "languages" / "de" / "magazine.xml");
  // Two places are stamped: the id goes from "en" to "de", and the LNG_LANGUAGE_NAME text from
  // "English" to "de". Other texts such as "Loading..." are copied as they are.
  EXPECT_NE(magazine.find("<language id=\"de\">"), std::string::npos) << magazine;
  EXPECT_NE(magazine.find("<text name=\"LNG_LANGUAGE_NAME\">de</text>"), std::string::npos) << magazine;
  EXPECT_NE(magazine.find("Loading..."), std::string::npos);
  const std::string toc = testenv::ReadFile(res_ / "languages" / "de" / "toc.xml");
  EXPECT_NE(toc.find("<language id=\"de\">"), std::string::npos) << toc;
  EXPECT_EQ(testenv::RunCommand("xmllint --noout '" + (res_ / "languages" / "de" / "magazine.xml").string() + "'"), 0);
  EXPECT_TRUE(ui_.Messages().empty());
}

TEST_F(LanguageDialogsTest, RefusedCodesLeaveNothingBehind) {
  const fs::path flag = testenv::Home() / "pic.png";
  Png(flag, 16, 12);
  const struct {
    const char* code;
    const char* key;
  } cases[] = {{"en", "LANG_LANG_EXIST"},
               {"xx", "LANG_LANG_UNKNOWN"},
               {"../../evil", "LANG_LANG_UNKNOWN"},
               {"", "LANG_LANG_UNKNOWN"}};
  for (const auto& c : cases) {
    // ui_ keeps its messages across the loop, so each case is measured against the count before
    // it: exactly one more is expected.
    const size_t before = ui_.Messages().size();
    std::string code;
    EXPECT_EQ(AddLanguage(
                  [&c, &flag](TAddLangForm& f) {
                    f.EdtLang->setText(QString::fromUtf8(c.code));
                    // A valid picture is supplied with every code, so the checks after the loop
                    // also show that a refusal comes before any flag is written.
                    f.FlagFile = flag.string();
                  },
                  code),
              2)
        << c.code;
    const auto shown = ui_.Messages();
    ASSERT_EQ(shown.size(), before + 1) << c.code;
    EXPECT_EQ(shown.back().caption, GetLangConstant("LANG_INFO"));
    EXPECT_NE(shown.back().text.find(c.code), std::string::npos) << shown.back().text;
    EXPECT_EQ(shown.back().text.find("%s"), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(res_ / "flags" / "en.png.bak"));
  EXPECT_FALSE(fs::exists(res_ / "flags" / "xx.png"));
  // From res/languages, "../../evil" climbs two levels and lands at evil directly under the home
  // folder.
  EXPECT_FALSE(fs::exists(testenv::Home() / "evil"));
  EXPECT_FALSE(fs::exists(res_ / "languages" / "xx"));
}

TEST_F(LanguageDialogsTest, ForeignFlagIsFittedInto24PixelsAndABadOneRefused) {
  const fs::path small = testenv::Home() / "small.png";
  Png(small, 16, 12);
  std::string code;
  ASSERT_EQ(AddLanguage(
                [&small](TAddLangForm& f) {
                  f.EdtLang->setText("fi");
                  f.FlagFile = small.string();
                },
                code),
            1);
  const QImage flag(QString::fromStdString((res_ / "flags" / "fi.png").string()));
  // The picture is enlarged with its proportions kept: 24 / 16 = 1.5, so 16 by 12 becomes 24 by
  // 18.
  EXPECT_EQ(flag.size(), QSize(24, 18));
  ASSERT_TRUE(testenv::HaveTool("pngcheck")) << "pngcheck is missing: run scripts/setup";
  EXPECT_EQ(testenv::RunCommand("pngcheck -q '" + (res_ / "flags" / "fi.png").string() + "'"), 0);

  // The first, successful run created both. They are removed so that "fi" is free again and the
  // absence checks at the end speak for the bad picture alone.
  fs::remove_all(res_ / "languages" / "fi");
  fs::remove(res_ / "flags" / "fi.png");
  const fs::path bad = testenv::Home() / "bad.png";
  testenv::WriteFile(bad, "not a picture");
  EXPECT_EQ(AddLanguage(
                [&bad](TAddLangForm& f) {
                  f.EdtLang->setText("fi");
                  f.FlagFile = bad.string();
                },
                code),
            2);
  // Exactly one message in total also proves that the successful first run showed none.
  ASSERT_EQ(ui_.Messages().size(), 1u);
  EXPECT_EQ(ui_.Messages().back().text, GetLangConstant("LANG_INVALID_FILE"));
  EXPECT_FALSE(fs::exists(res_ / "flags" / "fi.png"));
  EXPECT_FALSE(fs::exists(res_ / "languages" / "fi"));
}

TEST_F(LanguageDialogsTest, ExistingFlagIsReplacedOnlyWhenAsked) {
  const fs::path pic = testenv::Home() / "pic.png";
  Png(pic, 48, 48, Qt::green);
  Png(res_ / "flags" / "fi.png", 24, 16, Qt::yellow);
  // The answer must be queued before the dialog opens, because the question about the existing
  // flag comes up while OK is being handled. Answering No keeps the form open, hence the result 2.
  ui_.QueueMessageResult(platform::kIdNo);
  std::string code;
  EXPECT_EQ(AddLanguage(
                [&pic](TAddLangForm& f) {
                  f.EdtLang->setText("fi");
                  f.FlagFile = pic.string();
                },
                code),
            2);
  // The old flag is 24 by 16 and the offered one is square, so the unchanged size shows that the
  // file was not replaced.
  EXPECT_EQ(QImage(QString::fromStdString((res_ / "flags" / "fi.png").string())).size(), QSize(24, 16));
  EXPECT_FALSE(fs::exists(res_ / "languages" / "fi"));
}

TEST_F(LanguageDialogsTest, FlagChooserListsFlagsAndReturnsTheChosenFile) {
  QTimer::singleShot(0, [] {
    auto* f = qobject_cast<TViewFlagForm*>(QApplication::activeModalWidget());
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->PVFlags->count(), 3);
    EXPECT_EQ(f->PVFlags->item(0)->text(), "de");
    // Selecting a row is enough to put its file name on the button; OK then returns the full path
    // of that file.
    f->PVFlags->setCurrentRow(1);
    EXPECT_NE(f->BtnFileName->text().indexOf("en.png"), -1);
    if (const char* shots = std::getenv("TL_SCREENSHOTS")) f->grab().save(QString::fromUtf8(shots) + "/flags.png");
    f->BtnOK->click();
  });
  std::string file;
  EXPECT_EQ(ShowFlagChooser(file), 1);
  EXPECT_EQ(file, FlagsFolder() + "en.png");

  QTimer::singleShot(0, [] {
    auto* f = qobject_cast<TViewFlagForm*>(QApplication::activeModalWidget());
    ASSERT_NE(f, nullptr);
    f->PVFlags->setCurrentRow(0);
    f->BtnCancel->click();
  });
  EXPECT_EQ(ShowFlagChooser(file), 2);
}

// Pictures to look at, not a check: run by the ui_screenshots target, never by ctest.
TEST_F(LanguageDialogsTest, DISABLED_Screenshot) {
  const char* shots = std::getenv("TL_SCREENSHOTS");
  ASSERT_TRUE(shots) << "TL_SCREENSHOTS names the folder for the pictures: build the ui_screenshots target";
  // The form is made without ShowAddLanguage, so no modal loop runs and the test fills the copy
  // list and the codes itself before taking the picture.
  auto form = TBaseForm::Create<TAddLangForm>();
  form->CbxCopyFrom->addItem("en");
  form->LoadCodes();
  form->EdtLang->setText("de");
  form->show();
  form->grab().save(QString::fromUtf8(shots) + "/addlang.png");
}

}  // namespace
