// The outline tree and the bookmark list offscreen, used as a person would: toc.xml shown and written
// back unchanged, editing by focus, keys and buttons; bookmarks added, edited in place and deleted.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>

#include "input_events.h"
#include "model/MBook.h"
#include "model/MLinks.h"
#include "model/NymLog.h"
#include "model/UILang.h"
#include "platform/ui_services.h"
#include "production/TocFile.h"
#include "qt_test_app.h"
#include "test_env.h"
#include "ui/BookmarkList.h"
#include "ui/ColorEdit.h"
#include "ui/OutlineView.h"
#include "ui/logic/WorkingBook.h"

namespace fs = std::filesystem;

namespace {

class OutlineViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    InitializeUILanguage(testenv::StageDir() / "UILanguages" / "UILangCFG.xml");
    InitializeAppLog();
    fs::remove_all(WorkTocFile().parent_path());
    view_ = std::make_unique<TOutlineView>();
    view_->OnModified = [this] { ++modified_; };
    view_->PreviewPage = [] { return 4; };
    view_->resize(320, 300);
    view_->show();
    QApplication::processEvents();
  }

  QLineEdit* Editor() { return view_->VsOutline->viewport()->findChild<QLineEdit*>(); }

  std::unique_ptr<TOutlineView> view_;
  int modified_ = 0;
};

TEST_F(OutlineViewTest, TocFileShownAndWrittenBackUnchanged) {
  const std::vector<TTocEntry> entries = {{1, "Cover", {}}, {2, "Part", {{3, "Chapter", {}}}}};
  WriteTocFile(WorkTocFile(), entries);
  const std::string written = testenv::ReadFile(WorkTocFile());
  view_->Outline2VirtualTV();
  QAbstractItemModel* model = view_->VsOutline->model();
  ASSERT_EQ(model->rowCount(), 2);
  const QModelIndex part = model->index(1, 0);
  EXPECT_TRUE(view_->VsOutline->isExpanded(part));
  EXPECT_EQ(model->index(0, 1, part).data().toString(), QStringLiteral("3"));
  fs::remove(WorkTocFile());
  WriteTocXml(&view_->Source());
  EXPECT_EQ(testenv::ReadFile(WorkTocFile()), written);
  EXPECT_EQ(modified_, 0);  // loading is no edit
}

TEST_F(OutlineViewTest, DamagedTocIsToldAndKept) {
  fs::create_directories(WorkTocFile().parent_path());
  const std::string bad = R"(<toc><item page="1" value="a"/><item page="." value="b"/></toc>)";
  testenv::WriteFile(WorkTocFile(), bad);
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  view_->Outline2VirtualTV();
  EXPECT_EQ(view_->VsOutline->model()->rowCount(), 1);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text, GetLangConstant("LANG_TOC_DAMAGED"));
  WriteTocXml(&view_->Source());
  EXPECT_EQ(testenv::ReadFile(WorkTocFile()), bad);
}

TEST_F(OutlineViewTest, ButtonsFocusAndKeys) {
  // Insert and insert-sub need a focused node.
  view_->BtnInsertTocItem->click();
  view_->BtnInsertTocSubItem->click();
  EXPECT_EQ(view_->VsOutline->model()->rowCount(), 0);
  EXPECT_EQ(modified_, 0);
  view_->BtnAddToc->click();
  view_->BtnAddToc->click();
  QAbstractItemModel* model = view_->VsOutline->model();
  ASSERT_EQ(model->rowCount(), 2);
  EXPECT_EQ(model->index(0, 0).data().toString().toStdString(), GetLangConstant("LANG_BOOKMARK_UNTITLED"));
  EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral("5"));  // preview page 4, counted from 1
  EXPECT_EQ(modified_, 2);

  // A focus change opens the editor and changes nothing by itself.
  view_->VsOutline->setCurrentIndex(model->index(0, 0));
  QApplication::processEvents();
  QLineEdit* edit = Editor();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(modified_, 2);
  edit->selectAll();
  uitest::TypeKeys(edit, QStringLiteral("Intro"));
  uitest::PressKey(edit, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("Intro"));
  EXPECT_EQ(modified_, 3);

  // The page cell drops letters; "." gets through and is refused at the end.
  view_->VsOutline->setCurrentIndex(model->index(0, 1));
  QApplication::processEvents();
  edit = Editor();
  ASSERT_NE(edit, nullptr);
  edit->clear();
  uitest::TypeKeys(edit, QStringLiteral("1x2"));
  EXPECT_EQ(edit->text(), QStringLiteral("12"));
  // Down ends the edit and moves to the row below, where editing goes on.
  uitest::PressKey(edit, Qt::Key_Down);
  QApplication::processEvents();
  EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral("12"));
  EXPECT_EQ(view_->VsOutline->currentIndex().row(), 1);
  edit = Editor();
  ASSERT_NE(edit, nullptr);
  edit->clear();
  uitest::TypeKeys(edit, QStringLiteral("."));
  uitest::PressKey(edit, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(model->index(1, 1).data().toString(), QStringLiteral("5"));
  EXPECT_EQ(modified_, 4);

  // Insert-sub under the second, then delete it with its sub-entry.
  view_->VsOutline->setCurrentIndex(model->index(1, 0));
  view_->BtnInsertTocSubItem->click();
  EXPECT_EQ(model->rowCount(model->index(1, 0)), 1);
  view_->VsOutline->selectionModel()->select(model->index(1, 0), QItemSelectionModel::ClearAndSelect);
  view_->BtnDeleteToc->click();
  EXPECT_EQ(model->rowCount(), 1);
  std::vector<TTocEntry> entries;
  EXPECT_TRUE(view_->Source().ReadOutline(entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].title, "Intro");
  EXPECT_EQ(entries[0].page, 12);
}

class BookmarkListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    InitializeUILanguage(testenv::StageDir() / "UILanguages" / "UILangCFG.xml");
    InitializeAppLog();
    list_ = std::make_unique<TBookmarkList>();
    list_->OnModified = [this] { ++modified_; };
    list_->PreviewPage = [] { return 2; };
    list_->SetBookmarks(&book_.bookmarks());
    list_->resize(300, 300);
    list_->show();
    QApplication::processEvents();
  }

  // Clicks the cell of a row and column of the list.
  void ClickCell(int row, int column) {
    QTreeWidget* lv = list_->LvBookmark;
    const QRect rect = lv->visualItemRect(lv->topLevelItem(row));
    const int x = lv->header()->sectionViewportPosition(column) + 5;
    lv->setCurrentItem(lv->topLevelItem(row));
    uitest::ClickAt(lv->viewport(), QPoint(x, rect.center().y()));
    QApplication::processEvents();
  }

  TMBook book_;
  std::unique_ptr<TBookmarkList> list_;
  int modified_ = 0;
};

TEST_F(BookmarkListTest, ButtonsKeepRowsAndBookInStep) {
  list_->BtnInsertBookmark->click();  // empty list: the first place
  list_->BtnAddBookmark->click();
  ASSERT_EQ(book_.bookmarks().Count(), 2);
  EXPECT_EQ(list_->LvBookmark->topLevelItemCount(), 2);
  EXPECT_EQ(book_.bookmarks().GetItem(1)->page, 2);
  EXPECT_EQ(list_->LvBookmark->topLevelItem(1)->text(1), QStringLiteral("3"));
  EXPECT_EQ(modified_, 2);
  list_->LvBookmark->setCurrentItem(list_->LvBookmark->topLevelItem(0));
  list_->BtnDelBookmarkClick();
  EXPECT_EQ(book_.bookmarks().Count(), 1);
  EXPECT_EQ(list_->LvBookmark->currentItem(), list_->LvBookmark->topLevelItem(0));
  list_->BtnDelBookmarkClick();
  EXPECT_EQ(book_.bookmarks().Count(), 0);
  EXPECT_EQ(list_->LvBookmark->currentItem(), nullptr);
}

TEST_F(BookmarkListTest, InPlaceEditing) {
  list_->BtnAddBookmark->click();
  modified_ = 0;
  ClickCell(0, 1);
  ASSERT_TRUE(list_->EdtBookmark->isVisible());
  EXPECT_EQ(list_->EdtBookmark->text(), QStringLiteral("3"));
  // The box lies over the page cell.
  EXPECT_GE(list_->EdtBookmark->x(), list_->LvBookmark->header()->sectionSize(0) - 1);

  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  list_->EdtBookmark->setText(QStringLiteral("0"));
  list_->EdtBookmarkExit();
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text, GetLangConstant("LANG_INPUT_NUMBER"));
  EXPECT_EQ(book_.bookmarks().GetItem(0)->page, 0);
  EXPECT_EQ(list_->LvBookmark->topLevelItem(0)->text(1), QStringLiteral("1"));
  EXPECT_FALSE(list_->EdtBookmark->isVisible());

  ClickCell(0, 0);
  ASSERT_TRUE(list_->EdtBookmark->isVisible());
  list_->EdtBookmark->clear();
  list_->EdtBookmarkExit();  // emptied: closes, stores nothing
  EXPECT_FALSE(list_->EdtBookmark->isVisible());
  EXPECT_EQ(book_.bookmarks().GetItem(0)->title, GetLangConstant("LANG_BOOKMARK_UNTITLED"));
  ClickCell(0, 0);
  list_->EdtBookmark->setText(QStringLiteral("Chapter"));
  uitest::PressKey(list_->EdtBookmark, Qt::Key_Return);
  EXPECT_EQ(book_.bookmarks().GetItem(0)->title, "Chapter");
  EXPECT_EQ(list_->LvBookmark->topLevelItem(0)->text(0), QStringLiteral("Chapter"));
  EXPECT_EQ(modified_, 2);
}

TEST_F(BookmarkListTest, ColourCellOnlyInTagMode) {
  list_->BtnAddBookmark->click();
  ClickCell(0, 2);
  EXPECT_TRUE(list_->CeBookmark->isVisible());
  list_->CeBookmark->SetColorValue(0x0000FF);
  list_->CeBookmarkChange();
  EXPECT_EQ(book_.bookmarks().GetItem(0)->color, 0xFF0000u);
  EXPECT_EQ(list_->LvBookmark->topLevelItem(0)->text(2), QStringLiteral("255"));
  EXPECT_FALSE(list_->CeBookmark->isVisible());
  list_->RbBookmarkBox->setChecked(true);
  EXPECT_EQ(list_->LvBookmark->header()->sectionSize(2), 0);
  ClickCell(0, 1);
  list_->EdtBookmark->hide();
  // The colour column has no width in box mode: a click right of the page column opens nothing.
  const int x = list_->LvBookmark->header()->sectionSize(0) + list_->LvBookmark->header()->sectionSize(1) + 3;
  uitest::ClickAt(list_->LvBookmark->viewport(), QPoint(x, 5));
  EXPECT_FALSE(list_->CeBookmark->isVisible());
}

}  // namespace
