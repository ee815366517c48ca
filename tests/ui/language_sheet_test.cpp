// The language sheet offscreen: the rows and lists it shows, an edit in the "Language" column, and
// the question on switching with Cancel keeping the edited language's texts.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QTreeWidget>

#include "model/NymLog.h"
#include "model/UILang.h"
#include "model/uPathGetter.h"
#include "platform/ui_services.h"
#include "qt_test_app.h"
#include "test_env.h"
#include "ui/GroupBar.h"
#include "ui/LanguageSheet.h"

namespace fs = std::filesystem;

// Takes one sheet through a single scenario in which each step builds on the state left by the
// last: load two languages, edit a toolbar text, cancel a switch, then open and close the groups.
// The changes counter runs through all of it, showing that loading and opening groups do not count
// as edits while one changed text counts once. The scripted UI has to be in place before the
// switch, as it answers the sheet's question.
TEST(LanguageSheet, ShowsRowsEditsAndAsksOnSwitch) {
  TestApp();
  StageSkinIntoHome();
  InitializeUILanguage(testenv::StageDir() / "UILanguages" / "UILangCFG.xml");
  InitializeAppLog();
  const fs::path languages = testenv::Home() / "res" / "languages";
  fs::remove_all(languages);
  // Only the parent is made here; the recursive copy creates the languages folder itself but needs
  // its parent to exist.
  fs::create_directories(languages.parent_path());
  fs::copy(testenv::StageDir() / "res" / "languages", languages, fs::copy_options::recursive);
  fs::copy(languages / "en", languages / "de", fs::copy_options::recursive);
  InitializePathGetter();
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);

  TLanguageSheet sheet;
  int changes = 0;
  sheet.OnChanged = [&] { ++changes; };
  sheet.LoadBookLanguages();
  ASSERT_EQ(sheet.LVLangs->count(), 2);
  EXPECT_EQ(sheet.CbxCurLangs->currentText(), QStringLiteral("en"));
  QTreeWidget* toolbar = sheet.TextLists[0];
  ASSERT_GT(toolbar->topLevelItemCount(), 3);
  EXPECT_EQ(changes, 0);

  // Setting an item's text from code raises the tree's change signal just as typing does. Column 1
  // holds the translated text.
  toolbar->topLevelItem(0)->setText(1, QStringLiteral("Cover"));
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(sheet.Languages().TextsModified());

  // Queued first, because the question is asked and answered while setCurrentIndex is still
  // running.
  ui.QueueMessageResult(platform::kIdCancel);
  sheet.CbxCurLangs->setCurrentIndex(1);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].buttons, platform::MessageButtons::YesNoCancel);
  EXPECT_EQ(sheet.CbxCurLangs->currentText(), QStringLiteral("en")) << "Cancel: back on the edited language";
  EXPECT_EQ(sheet.TextLists[0]->topLevelItem(0)->text(1), QStringLiteral("Cover"));

  // The group bar's menu opens or closes every group; at start only "Toolbar" is open.
  const auto openGroups = [&] {
    int open = 0;
    for (const TTextList& list : sheet.Languages().Lists) open += sheet.GbLangs->IsOpen(list.view) ? 1 : 0;
    return open;
  };
  EXPECT_EQ(openGroups(), 1);
  EXPECT_TRUE(sheet.GbLangs->IsOpen("LVToolbar"));
  EXPECT_EQ(sheet.MMLangExpand->text(), QStringLiteral("Expand All"));
  EXPECT_EQ(sheet.MMLangCollapse->text(), QStringLiteral("Collapse All"));
  // Expand All is checked against both kTextListCount and the literal 13, so a change in the
  // number of lists needs the literal changed too. Collapsing in between makes the second
  // expansion start from 0 open groups.
  const struct {
    QAction* action;
    int open;
  } steps[] = {{sheet.MMLangExpand, int(kTextListCount)}, {sheet.MMLangCollapse, 0}, {sheet.MMLangExpand, 13}};
  for (const auto& step : steps) {
    step.action->trigger();
    EXPECT_EQ(openGroups(), step.open) << step.action->text().toStdString();
    // The sheet has not been shown yet, so isVisible would be false for every group; isVisibleTo
    // asks only about the state below the group bar.
    EXPECT_EQ(sheet.GbLangs->Group("LVPassword")->isVisibleTo(sheet.GbLangs), step.open > 0);
  }
  EXPECT_EQ(changes, 1) << "opening groups changes nothing";

  if (const char* shots = std::getenv("TL_SCREENSHOTS")) {
    sheet.MMLangCollapse->trigger();
    sheet.GbLangs->SetOpen("LVToolbar", true);
    sheet.BtnAdvancedLangsClick();
    sheet.resize(380, 700);
    sheet.show();
    QApplication::processEvents();
    sheet.grab().save(QString::fromUtf8(shots) + "/languages.png");
  }
  FinalizeUILanguage();
}
