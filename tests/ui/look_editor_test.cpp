// The look editor's widgets offscreen: every control loaded from a shipped theme and written back by
// its own change handler leaves the settings byte-identical; loading fires no handler; the apply hint
// follows its table; the key filter and the alpha label behave as a person sees them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>

#include "input_events.h"
#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/QBProjects.h"
#include "model/UILang.h"
#include "qt_test_app.h"
#include "test_env.h"
#include "ui/BookmarkList.h"
#include "ui/ColorEdit.h"
#include "ui/LookEditor.h"
#include "ui/MainSettingsPanel.h"
#include "ui/uNymToolTip.h"

namespace fs = std::filesystem;

namespace {

// Runs the editor against a project and a book that the fixture owns. The editor reaches both
// through callbacks, and changes_ counts how often it reports a modification, so a test can tell a
// silent load from an edit.
class LookEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    StageSkinIntoHome();
    InitializeUILanguage(testenv::StageDir() / "UILanguages" / "UILangCFG.xml");
    InitializeAppLog();
    editor_ = std::make_unique<TLookEditor>();
    editor_->Project = [this]() -> TQBProject& { return project_; };
    editor_->Book = [this]() -> TMBook& { return book_; };
    editor_->SetModifiedAndStale = [this] { ++changes_; };
    editor_->DesignTabActive = [this] { return designActive_; };
    editor_->HintSwitchedOff = [this] { return hintOff_; };
    // A set size, because the caption and scroll bar tests depend on how much room the controls
    // get.
    editor_->resize(360, 900);
    editor_->show();
    QApplication::processEvents();
  }

  // The project is read first, since the controls are filled from whatever it holds at that
  // moment.
  void Load(const fs::path& theme) {
    project_.LoadFromFile(theme);
    editor_->LoadLookControls();
  }

  // Whether a balloon came up since the last call; it is closed and gone afterwards.
  int BalloonsShown() {
    // Returns 0 or 1 and not a count, as it looks at the last balloon alone. Closing it also
    // resets the state for the next call.
    TToolTipForm* last = editor_->ToolTip->Last();
    if (last) last->close();
    QApplication::processEvents();
    // processEvents does not carry out deferred deletions by itself here, so they are sent
    // explicitly; otherwise the closed balloon could still be found by the next line.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(editor_->ToolTip->Last(), nullptr);
    return last ? 1 : 0;
  }

  // The project and the book are declared before the editor and so destroyed after it, which keeps
  // the callbacks valid for as long as the editor lives.
  TQBProject project_;
  TMBook book_;
  std::unique_ptr<TLookEditor> editor_;
  int changes_ = 0;
  bool designActive_ = true;
  bool hintOff_ = false;
};

// Lists the themes from the source tree at run time, so a newly added one is tested without a
// change here. A missing folder throws and so cannot pass as an empty list.
std::vector<fs::path> ShippedThemes() {
  std::vector<fs::path> out;
  for (const char* folder : {"res/templates/theme", "res/templates/feature"})
    for (const auto& entry : fs::directory_iterator(testenv::SourceDir() / folder))
      if (entry.path().extension() == ".xml") out.push_back(entry.path());
  return out;
}

TEST_F(LookEditorTest, EveryControlWritesBackWhatItLoaded) {
  TMainSettingsPanel& panel = *editor_->MainSettings;
  for (const fs::path& theme : ShippedThemes()) {
    SCOPED_TRACE(theme.filename().string());
    const std::string original = testenv::ReadFile(theme);
    // Reset for each theme, because the count from the handlers of the previous one would look
    // like a handler that ran during loading.
    changes_ = 0;
    Load(theme);
    EXPECT_EQ(changes_, 0) << "a change handler ran while the controls were filled";
    // Compared before any handler is called, so a later difference can be put down to the handlers
    // and not to loading and saving.
    EXPECT_EQ(project_.SaveToXMLText(), original);
    // Calls the handler directly with the values just loaded. A control that rounds, trims or
    // lacks an entry for its value would show up as changed XML.
    for (QWidget* control : panel.Controls()) panel.OnMainSettingChange(control);
    // These controls have a handler of their own. The casts give the list one common element type.
    for (QObject* control : {static_cast<QObject*>(panel.CbxZoomInStart), static_cast<QObject*>(panel.EdtZoomStep),
                             static_cast<QObject*>(panel.RbAutoFix)})
      panel.EdtZoomChange(control);
    EXPECT_EQ(project_.SaveToXMLText(), original);
    // Proves that the handlers did run; otherwise unchanged XML would mean nothing.
    EXPECT_GT(changes_, 0);
  }
}

TEST_F(LookEditorTest, EditedControlsReachTheModel) {
  Load(testenv::SourceDir() / "res/templates/theme/classic01.xml");
  TMainSettingsPanel& panel = *editor_->MainSettings;
  changes_ = 0;
  panel.EdtTitle->setText(QStringLiteral("Über"));
  EXPECT_EQ(project_.title().value, "Über");
  panel.CbxHardCover->setChecked(true);
  EXPECT_TRUE(project_.hardcover);
  panel.CbxShowArrow->setChecked(false);
  // The box works the other way round: clearing it turns the hand cursor on.
  EXPECT_TRUE(project_.handcursor);
  panel.CbxBgGradientType->setCurrentText(QStringLiteral("linear-h"));
  // The combo box shows a short label, while the model keeps the longer name.
  EXPECT_EQ(project_.background().gradienttype, "linear-horziontal");
  panel.EdtZoom->setValue(1.5);
  EXPECT_DOUBLE_EQ(book_.zoominit, 0.5);  // "Zoom in start" is off
  panel.CbxZoomInStart->setChecked(true);
  // The value typed earlier was kept by the control and takes effect as soon as the box is ticked.
  // Without the tick the book has 0.5.
  EXPECT_DOUBLE_EQ(book_.zoominit, 1.5);
  panel.CbxZoomInStart->setChecked(false);
  EXPECT_DOUBLE_EQ(book_.zoominit, 0.5);
  // One report for each of the seven edits above. The zoom value counts too, although it left the
  // book's 0.5 as it was.
  EXPECT_EQ(changes_, 7);
  // The page-number group follows its check box.
  panel.CbxPagination->setChecked(false);
  EXPECT_FALSE(panel.gbPagination->isEnabled());
  EXPECT_FALSE(project_.pagination().usepagination);
}

TEST_F(LookEditorTest, SizeBeingTypedLeavesTheModel) {
  Load(testenv::SourceDir() / "res/templates/theme/classic01.xml");
  TMainSettingsPanel& panel = *editor_->MainSettings;
  const std::string before = project_.SaveToXMLText();
  changes_ = 0;
  // Not a number, as may happen halfway through typing. Neither the model nor the change count may
  // move until the text can be read as a size.
  panel.CbxTitleSize->setCurrentText(QStringLiteral("1a"));
  EXPECT_EQ(project_.SaveToXMLText(), before);
  EXPECT_EQ(changes_, 0);
  panel.CbxTitleSize->setCurrentText(QStringLiteral("14"));
  EXPECT_EQ(project_.title().size, 14);
  EXPECT_EQ(changes_, 1);
}

TEST_F(LookEditorTest, AlphaTrackShowsItsPercent) {
  Load(testenv::SourceDir() / "res/templates/theme/classic01.xml");
  TMainSettingsPanel& panel = *editor_->MainSettings;
  panel.rbBgFile->setChecked(true);
  EXPECT_TRUE(panel.tbBgAlpha->isEnabled());
  EXPECT_FALSE(panel.CeBgColor1->isEnabled());
  panel.tbBgAlpha->setValue(3);
  EXPECT_EQ(panel.lbBgAlpha->text(), QStringLiteral("30%"));
  // The track counts tenths of transparency while the model stores opacity: position 3 shows 30%
  // and gives 1 - 0.3 = 0.7, and position 0 gives 1.
  EXPECT_DOUBLE_EQ(project_.background().alpha, 0.7);
  panel.tbBgAlpha->setValue(0);
  EXPECT_EQ(panel.lbBgAlpha->text(), QStringLiteral("0%"));
  EXPECT_DOUBLE_EQ(project_.background().alpha, 1);
}

TEST_F(LookEditorTest, ApplyHintOnlyForClicksOnTheAdvancedSheet) {
  Load(testenv::SourceDir() / "res/templates/theme/classic01.xml");
  TMainSettingsPanel& panel = *editor_->MainSettings;
  editor_->BtnCustomizeClick();
  editor_->gbCustom->SetOpen("GMagazine", true);
  // Lets the opened group take its place, so that the controls in it can be typed into and
  // clicked.
  QApplication::processEvents();
  // Typing raises no hint; ticking a box does.
  uitest::TypeKeys(panel.EdtGA, QStringLiteral("UA-1"));
  // Shows that the keys did arrive, so the missing balloon is not due to lost typing.
  EXPECT_EQ(project_.gaaccount, "UA-1");
  EXPECT_EQ(BalloonsShown(), 0);
  panel.CbxHardPage->click();
  EXPECT_EQ(BalloonsShown(), 1);
  // Switched off, or another sheet or tab: no hint.
  hintOff_ = true;
  panel.CbxHardPage->click();
  EXPECT_EQ(BalloonsShown(), 0);
  hintOff_ = false;
  designActive_ = false;
  panel.CbxHardPage->click();
  EXPECT_EQ(BalloonsShown(), 0);
  designActive_ = true;
  editor_->BtnBackCategoryClick();
  panel.CbxHardPage->click();
  EXPECT_EQ(BalloonsShown(), 0);
}

TEST_F(LookEditorTest, ZoomStepTakesOnlyNumbersAndSeparators) {
  Load(testenv::SourceDir() / "res/templates/theme/classic01.xml");
  TMainSettingsPanel& panel = *editor_->MainSettings;
  panel.EdtZoomStep->setText(QString());
  panel.EdtZoomStep->setFocus();
  // Typed key by key because the filter acts on key presses. The space, the letter and the
  // semicolon are dropped, while digits, comma and point stay.
  uitest::TypeKeys(panel.EdtZoomStep, QStringLiteral("1, 2a.5;"));
  EXPECT_EQ(panel.EdtZoomStep->text(), QStringLiteral("1,2.5"));
  EXPECT_EQ(project_.zoomsnap, "1,2.5");
}

TEST_F(LookEditorTest, BookmarkModeComesFromTheBook) {
  // Set before loading: the mode is taken from the book while the controls are filled, so a later
  // change shows after another LoadLookControls.
  book_.bookmarktype = "box";
  Load(testenv::SourceDir() / "res/templates/theme/classic01.xml");
  EXPECT_FALSE(editor_->Bookmarks->TagMode());
  book_.bookmarktype = "tag";
  editor_->LoadLookControls();
  EXPECT_TRUE(editor_->Bookmarks->TagMode());
}

TEST_F(LookEditorTest, EveryCaptionFitsInItsGroup) {
  Load(testenv::SourceDir() / "res/templates/theme/classic01.xml");
  editor_->BtnCustomizeClick();
  for (const char* group : {"GMainSettings", "GMagazine", "GToc", "GBookmark", "GOtherSettings"}) {
    // One group open at a time, so it is laid out alone at the editor's set width.
    editor_->gbCustom->CollapseAll();
    editor_->gbCustom->SetOpen(group, true);
    // Opening a group can post further layout events, so several rounds are run before the texts
    // are measured.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    // Compared with an empty list rather than asked for its size, so a failure prints the captions
    // that are cut off.
    EXPECT_EQ(CutOffTexts(*editor_->gbCustom->Group(group)), std::vector<std::string>{}) << group;
  }
}

TEST_F(LookEditorTest, SheetsAndGroups) {
  EXPECT_EQ(editor_->PcTemplate->currentWidget(), editor_->tsViewer);
  editor_->BtnCustomizeClick();
  EXPECT_EQ(editor_->DesignSheet(), TDesignSheet::Customize);
  editor_->BtnLanguage->click();
  EXPECT_EQ(editor_->PcTemplate->currentWidget(), editor_->tsLanguage);
  editor_->BtnStyle->click();
  EXPECT_EQ(editor_->PcTemplate->currentWidget(), editor_->tsCustomize);  // back where the user was
  editor_->gbCustom->SetOpen("GToc", true);
  // Besides opening the main settings, this has to close the group that was open before.
  editor_->OpenMainSettingsGroup();
  EXPECT_TRUE(editor_->gbCustom->IsOpen("GMainSettings"));
  EXPECT_FALSE(editor_->gbCustom->IsOpen("GToc"));
}

TEST_F(LookEditorTest, CustomizeMenuOpensOrClosesEveryGroupFromTheTop) {
  editor_->BtnCustomizeClick();
  EXPECT_EQ(editor_->miExpandAll->text(), QStringLiteral("Expand All"));
  EXPECT_EQ(editor_->miCollapseAll->text(), QStringLiteral("Collapse All"));
  const std::vector<std::string> groups = {"GMainSettings", "GMagazine", "GNavBar",   "GButtonSettings",
                                           "GButtonStyle",  "GToc",      "GBookmark", "GOtherSettings"};
  QScrollBar* bar = editor_->sbCustom->verticalScrollBar();
  // Opening comes twice so that it is also tried from the collapsed state. Ending on it leaves the
  // groups open for the scroll range check after the loop.
  const struct {
    QAction* action;
    bool open;
  } steps[] = {{editor_->miExpandAll, true}, {editor_->miCollapseAll, false}, {editor_->miExpandAll, true}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.action->text().toStdString());
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    // Scrolled to the end first, so a value of 0 afterwards comes from the action and not from a
    // bar that had not moved.
    bar->setValue(bar->maximum());
    step.action->trigger();
    for (const std::string& group : groups) EXPECT_EQ(editor_->gbCustom->IsOpen(group), step.open) << group;
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_EQ(bar->value(), 0);
  }
  EXPECT_GT(bar->maximum(), 0) << "every group open does not fit: the bar scrolls";
  EXPECT_EQ(changes_, 0) << "opening groups changes nothing";
}

}  // namespace
