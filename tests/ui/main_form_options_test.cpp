// The main window's book options outside the look editor: the import bar's music button, the publish
// sheet's stage size, the change hint's "do not show again" box in config.cfg, and the book's choice
// of reader languages kept through a save, a restart and an open.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>

#include "input_events.h"
#include "maker_fixture.h"
#include "model/MBook.h"
#include "model/NymUtils.h"
#include "model/QBProjects.h"
#include "platform/ui_services.h"
#include "qt/SkinWidgets.h"
#include "ui/LanguageSheet.h"
#include "ui/LookEditor.h"
#include "ui/LookPanels.h"
#include "ui/MainForm.h"
#include "ui/logic/MakerConfig.h"
#include "ui/logic/ProjectCommands.h"
#include "ui/uNymToolTip.h"

namespace fs = std::filesystem;

namespace {

class MainFormOptionsTest : public MakerWindowTest {
 protected:
  void SetUp() override {
    MakerWindowTest::SetUp();
    fs::copy(testenv::StageDir() / "res", testenv::Home() / "res",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::remove(ConfigFile());
  }
};

std::unique_ptr<TMainForm> ShownMainForm() {
  auto form = TBaseForm::Create<TMainForm>();
  form->show();
  EXPECT_TRUE(RunEventsUntil([&] { return form->isVisible(); }));
  return form;
}

std::string ShowChangeHint() { return IniReadString(ConfigFile().string(), "config", "ShowChangeHint", "(none)"); }

std::vector<std::pair<std::string, bool>> LanguageRows(const TLanguageSheet& sheet) {
  std::vector<std::pair<std::string, bool>> rows;
  for (int i = 0; i < sheet.LVLangs->count(); ++i)
    rows.push_back({sheet.LVLangs->item(i)->text().toStdString(), sheet.LVLangs->item(i)->checkState() == Qt::Checked});
  return rows;
}

TEST_F(MainFormOptionsTest, MusicButtonSetsTheBooksSoundAndMarksTheProject) {
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  auto form = ShownMainForm();
  TMainFormController& c = form->Controller();
  EXPECT_EQ(form->BtnBackgroundMusic->parentWidget(), form->PnlImportBar);
  EXPECT_EQ(form->BtnBackgroundMusic->text(), QStringLiteral("Music"));
  c.Book().Chapters().GetItem(0)->bgsound = "old.mp3";
  const QString shownFile = form->LookEditor->Panels->EdtBackgroundFile->text();
  const bool bgsound = c.Project().bgsound;

  struct Case {
    std::vector<std::string> chosen;  // empty: the dialog is cancelled
    std::string sound;
    bool marked;
  };
  const Case cases[] = {
      {{}, "old.mp3", false},
      {{"/srv/Sounds/Theme Song.MP3"}, "/srv/Sounds/Theme Song.MP3", true},
      {{"/srv/sounds/loop.wav"}, "/srv/sounds/loop.wav", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.sound);
    c.SetModified(false);
    c.SetPreviewStale(false);
    if (!k.chosen.empty()) ui.QueueFiles(k.chosen);
    form->BtnBackgroundMusic->click();
    EXPECT_EQ(c.Book().Chapters().GetItem(0)->bgsound, k.sound);
    EXPECT_EQ(c.Modified(), k.marked);
    EXPECT_EQ(c.PreviewStale(), k.marked);
    // Nothing else: the sound group keeps what it showed.
    EXPECT_EQ(form->LookEditor->Panels->EdtBackgroundFile->text(), shownFile);
    EXPECT_EQ(c.Project().bgsound, bgsound);
  }
  form->PcMain->setCurrentWidget(form->tsFile);
  MakerWindowTest::Screenshot(*form, "import_bar_music");
  c.SetModified(false);
}

TEST_F(MainFormOptionsTest, StageSizeIsShownWrittenAndMarksTheProject) {
  auto form = ShownMainForm();
  TMainFormController& c = form->Controller();
  EXPECT_EQ(form->EdtSWFWd->value(), c.Project().swfwd);
  EXPECT_EQ(form->EdtSWFHt->value(), c.Project().swfht);
  struct Case {
    QSpinBox* edit;
    int value;
    int swfwd, swfht;
  };
  const int height = c.Project().swfht;
  const Case cases[] = {
      {form->EdtSWFWd, 1024, 1024, height},
      {form->EdtSWFHt, 700, 1024, 700},
      {form->EdtSWFWd, 0, 1, 700},  // the edit's minimum
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.value);
    c.SetModified(false);
    c.SetPreviewStale(false);
    k.edit->setValue(k.value);
    EXPECT_EQ(c.Project().swfwd, k.swfwd);
    EXPECT_EQ(c.Project().swfht, k.swfht);
    EXPECT_TRUE(c.Modified());
    EXPECT_TRUE(c.PreviewStale());
  }
  // A project filled in from outside (an open) shows its own size, and showing it marks nothing.
  c.SetModified(false);
  c.SetPreviewStale(false);
  c.Project().swfwd = 640;
  c.Project().swfht = 480;
  form->RefreshFromProject();
  EXPECT_EQ(form->EdtSWFWd->value(), 640);
  EXPECT_EQ(form->EdtSWFHt->value(), 480);
  EXPECT_FALSE(c.Modified());
  EXPECT_FALSE(c.PreviewStale());
  form->PcMain->setCurrentWidget(form->tsPublish);
  MakerWindowTest::Screenshot(*form, "publish_stage_size");
}

TEST_F(MainFormOptionsTest, HintBoxWritesTheOppositeIntoConfig) {
  auto form = ShownMainForm();
  EXPECT_EQ(ShowChangeHint(), "True");
  // The design tab showing the advanced settings (the tab's button wants pages first).
  form->PcMain->setCurrentWidget(form->tsDesign);
  TLookEditor& editor = *form->LookEditor;
  // The balloon stays until clicked: its own four seconds may pass between two steps on a busy machine.
  editor.ToolTip->Duration = 0;
  editor.BtnCustomizeClick();

  struct Step {
    const char* click;  // "box" or "text"
    std::string written;
    bool suppressed;
  };
  const Step steps[] = {
      {"text", "True", false},  // a click beside the box writes nothing and closes the balloon
      {"box", "False", true},
      {"box", "True", false},
      {"box", "False", true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.click);
    if (!editor.ToolTip->Last()) {
      // The hint shows while it is not switched off; ticking the box keeps the balloon open.
      editor.ShowApplyChangeHint();
    }
    TToolTipForm* balloon = editor.ToolTip->Last();
    ASSERT_NE(balloon, nullptr);
    const bool onBox = std::string(step.click) == "box";
    uitest::ClickAt(onBox ? static_cast<QWidget*>(balloon->CbxNoShow) : balloon->Text, QPoint(3, 3));
    QCoreApplication::processEvents();
    EXPECT_EQ(ShowChangeHint(), step.written);
    EXPECT_EQ(form->ChangeHintSuppressed(), step.suppressed);
    if (!onBox) {
      EXPECT_TRUE(RunEventsUntil([&] { return editor.ToolTip->Last() == nullptr; }));
    }
  }
  // Switched off, the hint stays away.
  if (TToolTipForm* open = editor.ToolTip->Last()) open->close();
  ASSERT_TRUE(RunEventsUntil([&] { return editor.ToolTip->Last() == nullptr; }));
  editor.ShowApplyChangeHint();
  EXPECT_EQ(editor.ToolTip->Last(), nullptr);
  // And a restart starts it switched off.
  EXPECT_EQ(LoadChangeHintSetting(), std::optional<bool>(true));
}

TEST_F(MainFormOptionsTest, ChosenLanguagesSurviveSaveRestartAndOpen) {
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  const fs::path languages = testenv::Home() / "res" / "languages";
  fs::copy(languages / "en", languages / "de", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  const std::string installed = testenv::ReadFile(languages / "langcfg.xml");
  const std::string target = (testenv::Home() / "languages.vq").string();
  const std::vector<std::pair<std::string, bool>> fresh = {{"en", true}, {"de", false}};
  const std::vector<std::pair<std::string, bool>> chosen = {{"de", true}, {"en", false}};
  {
    auto form = ShownMainForm();
    TLanguageSheet& sheet = *form->LookEditor->Languages;
    ASSERT_EQ(LanguageRows(sheet), fresh);
    sheet.LVLangs->item(1)->setCheckState(Qt::Checked);
    sheet.LVLangs->setCurrentRow(1);
    sheet.BtnUpLangClick();
    sheet.LVLangs->item(1)->setCheckState(Qt::Unchecked);
    ASSERT_EQ(LanguageRows(sheet), chosen);
    ui.QueueFiles({target});
    ASSERT_TRUE(form->ProjectCommands().Save());
    form->close();
  }
  InitializeUILanguage(UILanguageIndexFile());  // the window's destruction frees the UI language

  auto form = ShownMainForm();
  TLanguageSheet& sheet = *form->LookEditor->Languages;
  EXPECT_EQ(LanguageRows(sheet), fresh) << "a new project offers the installed choice";
  form->Controller().ProjectCommands()->Open(target);
  EXPECT_EQ(LanguageRows(sheet), chosen);
  EXPECT_EQ(sheet.CbxCurLangs->currentText(), QStringLiteral("de"));
  EXPECT_EQ(form->Controller().Book().lang, "de");
  EXPECT_EQ(testenv::ReadFile(languages / "langcfg.xml"), installed) << "the installed list is never written";
  // New goes back to the installed choice.
  form->ProjectCommands().miNewClick();
  EXPECT_EQ(LanguageRows(sheet), fresh);
  form->PcMain->setCurrentWidget(form->tsDesign);
  form->LookEditor->BtnLanguageClick();
  sheet.BtnAdvancedLangsClick();
  MakerWindowTest::Screenshot(*form, "languages_after_new");
  form->Controller().SetModified(false);
}

}  // namespace
