// The bookmark list's rules: rows, the three buttons, in-place edits and the column hit test.
#include "ui/logic/BookmarkRules.h"

#include <gtest/gtest.h>

#include "model/MBook.h"
#include "model/MLinks.h"

namespace {

std::vector<std::string> Titles(const TMBookmarks& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list.GetItem(i)->title);
  return out;
}

TNewBookmark Values(const char* title) { return {title, 4, 0x123456}; }

TEST(BookmarkRules, RowTexts) {
  TMBook book;
  TMBookmark* b = book.bookmarks().Add();
  b->title = "Intro";
  b->page = 0;
  b->color = 0x112233;  // 0xRRGGBB
  const TBookmarkRow row = BookmarkRowTexts(*b);
  EXPECT_EQ(row.title, "Intro");
  EXPECT_EQ(row.page, "1");
  EXPECT_EQ(row.color, std::to_string(0x332211));  // a Windows colour value: blue in the high byte
}

TEST(BookmarkRules, AddInsertDelete) {
  TMBook book;
  TMBookmarks& list = book.bookmarks();
  // Insert into an empty list goes to the first place.
  EXPECT_EQ(InsertBookmark(list, -1, Values("first")), 0);
  EXPECT_EQ(AddBookmark(list, Values("last")), 1);
  // No selection: the first row counts as selected, so the new one follows it.
  EXPECT_EQ(InsertBookmark(list, -1, Values("second")), 1);
  EXPECT_EQ(InsertBookmark(list, 2, Values("after last")), 3);
  EXPECT_EQ(Titles(list), (std::vector<std::string>{"first", "second", "last", "after last"}));
  EXPECT_EQ(list.GetItem(1)->page, 4);
  EXPECT_EQ(list.GetItem(1)->color, 0x123456u);

  EXPECT_EQ(DeleteBookmark(list, -1), -1);  // nothing selected: nothing deleted
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(DeleteBookmark(list, 1), 2);  // the last row becomes selected
  EXPECT_EQ(Titles(list), (std::vector<std::string>{"first", "last", "after last"}));
  DeleteBookmark(list, 0);
  DeleteBookmark(list, 0);
  EXPECT_EQ(DeleteBookmark(list, 0), -1);  // the only one gone: no selection
  EXPECT_EQ(list.Count(), 0);
}

TEST(BookmarkRules, NewBookmarkColourStaysInRange) {
  for (int i = 0; i < 2000; ++i) EXPECT_LE(RandomBookmarkColor(), 0xFFFFFEu);
  const TNewBookmark made = MakeNewBookmark(6);
  EXPECT_EQ(made.page, 6);
}

TEST(BookmarkRules, EditsOfTitleAndPage) {
  const struct {
    TBookmarkColumn column;
    const char* text;
    bool stored, ask;
    const char* cell;
    int page;
    const char* title;
  } cases[] = {
      {TBookmarkColumn::Title, "Chapter", true, false, "Chapter", 9, "Chapter"},
      {TBookmarkColumn::Title, "", false, false, "", 9, "old"},  // emptied: nothing stored
      {TBookmarkColumn::Page, "", false, false, "", 9, "old"},
      {TBookmarkColumn::Page, "3", true, false, "3", 2, "old"},
      {TBookmarkColumn::Page, " 12 ", true, false, "12", 11, "old"},
      {TBookmarkColumn::Page, "abc", true, true, "1", 0, "old"},  // no number: the message, page 0
      {TBookmarkColumn::Page, "0", true, true, "1", 0, "old"},    // not stored as -1
      {TBookmarkColumn::Page, "-4", true, true, "1", 0, "old"},
      {TBookmarkColumn::Page, "2.5", true, true, "1", 0, "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TMBook book;
    TMBookmark* b = book.bookmarks().Add();
    b->title = "old";
    b->page = 9;
    const TBookmarkEditResult result = StoreBookmarkEdit(*b, c.column, c.text);
    EXPECT_EQ(result.stored, c.stored);
    EXPECT_EQ(result.askForNumber, c.ask);
    EXPECT_EQ(result.cellText, c.cell);
    EXPECT_EQ(b->page, c.page);
    EXPECT_EQ(b->title, c.title);
  }
}

TEST(BookmarkRules, PickedColourIsStoredAsRgb) {
  TMBook book;
  TMBookmark* b = book.bookmarks().Add();
  EXPECT_EQ(StoreBookmarkColor(*b, 0x0000FF), "255");  // Windows red
  EXPECT_EQ(b->color, 0xFF0000u);
}

TEST(BookmarkRules, ColumnHitTest) {
  const std::vector<int> widths = {120, 40, 63};
  const struct {
    int scroll, x, column;
  } cases[] = {
      {0, 0, 0},   {0, 120, 0}, {0, 121, 1}, {0, 160, 1}, {0, 161, 2},  {0, 223, 2},
      {0, 224, 3}, {0, 500, 3}, {30, 90, 0}, {30, 91, 1}, {30, 194, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.scroll) + "/" + std::to_string(c.x));
    EXPECT_EQ(BookmarkColumnAt(widths, c.scroll, c.x), c.column);
  }
  EXPECT_TRUE(BookmarkColumnEditable(0, 3, false));
  EXPECT_TRUE(BookmarkColumnEditable(1, 3, false));
  EXPECT_TRUE(BookmarkColumnEditable(2, 3, true));
  EXPECT_FALSE(BookmarkColumnEditable(2, 3, false));  // box mode: the colour opens nothing
  EXPECT_FALSE(BookmarkColumnEditable(3, 3, true));   // right of the last column
}

TEST(BookmarkRules, EditorRectangles) {
  const std::vector<int> widths = {120, 40, 63};
  EXPECT_EQ(BookmarkCellRect(widths, 0, 1, 18, 17), (TCellRect{120, 18, 40, 17}));
  // Scrolled so the title column is half hidden: the visible part only.
  EXPECT_EQ(BookmarkCellRect(widths, 50, 0, 0, 17), (TCellRect{0, 0, 70, 17}));
  EXPECT_EQ(BookmarkCellRect(widths, 50, 2, 0, 17), (TCellRect{110, 0, 63, 17}));
  const TCellRect cell{120, 18, 40, 17};
  EXPECT_EQ(BookmarkEditRect(cell), (TCellRect{120, 19, 38, 17}));
  EXPECT_EQ(BookmarkPickerRect(cell), (TCellRect{120, 18, 42, 19}));
}

}  // namespace
