/*
 * Edits a book's bookmarks, turns them into cell texts and back, and works out which cell lies
 * where. Bookmarks store pages from 0 and Flash colours, while cells show pages from 1 and Windows
 * colours, so both directions convert. A row number is the bookmark's index in the list. Hit test
 * and cell rectangle walk the same widths from -scrollX, which keeps them in agreement.
 */
#include "ui/logic/BookmarkRules.h"

#include <algorithm>
#include <memory>
#include <random>

#include "model/MLinks.h"
#include "model/NymUtils.h"
#include "model/UILang.h"
#include "platform/text.h"

TBookmarkRow BookmarkRowTexts(const TMBookmark& bookmark) {
  // Widened before adding 1, so the largest page number cannot overflow.
  return {bookmark.title, std::to_string(static_cast<int64_t>(bookmark.page) + 1),
          std::to_string(FlashRGBToColor(bookmark.color))};
}

uint32_t RandomBookmarkColor() {
  // Seeded once and kept between calls.
  static std::mt19937 generator{std::random_device{}()};
  return std::uniform_int_distribution<uint32_t>(0, 0xFFFFFE)(generator);
}

TNewBookmark MakeNewBookmark(int previewPage) {
  return {GetLangConstant("LANG_BOOKMARK_UNTITLED"), previewPage, RandomBookmarkColor()};
}

namespace {

// Builds the bookmark without adding it; the caller must insert it.
std::unique_ptr<TMBookmark> Made(TMBookmarks& bookmarks, const TNewBookmark& values) {
  auto bookmark = std::make_unique<TMBookmark>(&bookmarks);
  bookmark->title = values.title;
  bookmark->page = values.page;
  bookmark->color = values.color;
  return bookmark;
}

}  // namespace

int AddBookmark(TMBookmarks& bookmarks, const TNewBookmark& values) {
  const int row = bookmarks.Count();
  bookmarks.Insert(row, Made(bookmarks, values));
  return row;
}

int InsertBookmark(TMBookmarks& bookmarks, int selectedRow, const TNewBookmark& values) {
  int row = 0;
  if (bookmarks.Count() > 0) {
    // With 3 rows and no selection (-1), row 0 counts as selected and the new row is 1.
    if (selectedRow < 0 || selectedRow >= bookmarks.Count()) selectedRow = 0;
    row = selectedRow + 1;
  }
  bookmarks.Insert(row, Made(bookmarks, values));
  return row;
}

int DeleteBookmark(TMBookmarks& bookmarks, int selectedRow) {
  if (selectedRow < 0 || selectedRow >= bookmarks.Count()) return -1;
  bookmarks.Delete(selectedRow);
  // Deleting any of 5 rows returns 3, the new last row.
  return bookmarks.Count() > 0 ? bookmarks.Count() - 1 : -1;
}

// Any column other than Title is treated as a page. "7" stores 6; "0" or "abc" stores 0 and asks
// for a number, yet still counts as stored because the page was overwritten.
TBookmarkEditResult StoreBookmarkEdit(TMBookmark& bookmark, TBookmarkColumn column, const std::string& text) {
  TBookmarkEditResult result;
  if (text.empty()) return result;
  result.stored = true;
  if (column == TBookmarkColumn::Title) {
    bookmark.title = text;
    result.cellText = text;
    return result;
  }
  int page = 0;
  // Page 0 would point before the first page: refused like any other text that is no page number.
  if (TryParseInt(platform::Trim(text), page) && page >= 1) {
    bookmark.page = page - 1;
    result.cellText = std::to_string(page);
  } else {
    result.askForNumber = true;
    bookmark.page = 0;
    result.cellText = "1";
  }
  return result;
}

std::string StoreBookmarkColor(TMBookmark& bookmark, uint32_t windowsColor) {
  bookmark.color = ColorToFlashRGB(windowsColor);
  return std::to_string(windowsColor);
}

int BookmarkColumnAt(const std::vector<int>& widths, int scrollX, int cursorX) {
  int x = -scrollX;
  for (size_t column = 0; column < widths.size(); ++column) {
    // A cursor on a border belongs to the left column: with widths 100 and 50 and scrollX 30, x 70
    // hits column 0 and 71 hits column 1.
    if (x + widths[column] >= cursorX) return static_cast<int>(column);
    x += widths[column];
  }
  return static_cast<int>(widths.size());
}

bool BookmarkColumnEditable(int column, int columnCount, bool tagMode) {
  // A column equal to the count means the click was right of the last one.
  if (column < 0 || column > 2 || column == columnCount) return false;
  return column != static_cast<int>(TBookmarkColumn::Color) || tagMode;
}

TCellRect BookmarkCellRect(const std::vector<int>& widths, int scrollX, int column, int rowTop, int rowHeight) {
  int x = -scrollX;
  for (int i = 0; i < column && i < static_cast<int>(widths.size()); ++i) x += widths[static_cast<size_t>(i)];
  const int width = column < static_cast<int>(widths.size()) ? widths[static_cast<size_t>(column)] : 0;
  TCellRect cell;
  cell.left = std::max(x, 0);
  cell.top = rowTop;
  // A column of 100 scrolled by 30 starts at 0 with width 70; one scrolled off entirely gets width
  // 0.
  cell.width = std::max(0, x < 0 ? width + x : width);
  cell.height = rowHeight;
  return cell;
}

TCellRect BookmarkEditRect(const TCellRect& cell) {
  return {cell.left, cell.top + 1, std::max(0, cell.width - 2), cell.height};
}

TCellRect BookmarkPickerRect(const TCellRect& cell) { return {cell.left, cell.top, cell.width + 2, cell.height + 2}; }
