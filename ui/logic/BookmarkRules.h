#pragma once
// The bookmark list of the Design tab without Qt: what each row shows, what the buttons do to the
// book's bookmarks, what an in-place edit stores, and which cell a click hits. The Qt list view shows
// the rows these give and lays its editors where these say.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TMBookmark;
class TMBookmarks;

// The texts of one row: the title, the page as the reader counts it (page + 1) and the colour as a
// decimal Windows colour value.
struct TBookmarkRow {
  std::string title;
  std::string page;
  std::string color;
};
TBookmarkRow BookmarkRowTexts(const TMBookmark& bookmark);

// The values a new bookmark starts with.
struct TNewBookmark {
  std::string title;   // "LANG_BOOKMARK_UNTITLED"
  int32_t page = 0;    // the preview page (counted from 0)
  uint32_t color = 0;  // 0xRRGGBB
};
// A random colour from 0 to 0xFFFFFE.
uint32_t RandomBookmarkColor();
TNewBookmark MakeNewBookmark(int previewPage);

// "Add": a bookmark at the end; returns its row.
int AddBookmark(TMBookmarks& bookmarks, const TNewBookmark& values);
// "Insert": after the selected row (the first row counts as selected when none is); at the first place
// in an empty list. Returns the new row.
int InsertBookmark(TMBookmarks& bookmarks, int selectedRow, const TNewBookmark& values);
// "Delete": the selected row's bookmark. Returns the row to select afterwards: the last row, or -1 when
// none is left (or nothing was selected).
int DeleteBookmark(TMBookmarks& bookmarks, int selectedRow);

enum class TBookmarkColumn { Title = 0, Page = 1, Color = 2 };

// What leaving the edit box does.
struct TBookmarkEditResult {
  bool stored = false;        // the bookmark changed (Modified and PreviewStale are set)
  bool askForNumber = false;  // show "LANG_INPUT_NUMBER" first
  std::string cellText;       // the cell's new text (when stored)
};
// Title column: the text becomes the title. Page column: the text is the page as the reader counts it
// (from 1); a text that is no whole number from 1 on is refused with the number message and the page
// becomes the first (0, shown as "1"). An empty text stores nothing; the editor just closes.
TBookmarkEditResult StoreBookmarkEdit(TMBookmark& bookmark, TBookmarkColumn column, const std::string& text);
// A colour picked in the colour cell (a Windows colour value); returns the cell's new text.
std::string StoreBookmarkColor(TMBookmark& bookmark, uint32_t windowsColor);

// The column under the cursor (x in the list's client coordinates), the columns walked from
// -scrollX; the column count when the cursor is right of the last one.
int BookmarkColumnAt(const std::vector<int>& widths, int scrollX, int cursorX);
// Whether a click on that column opens an editor (title and page always; colour in tag mode only).
bool BookmarkColumnEditable(int column, int columnCount, bool tagMode);

struct TCellRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const TCellRect&) const = default;
};
// The cell of a column in a row (top and height of the row), cut where it is scrolled off on the left.
TCellRect BookmarkCellRect(const std::vector<int>& widths, int scrollX, int column, int rowTop, int rowHeight);
// Where the editors go over a cell: the edit box 2 pixels narrower and 1 lower, the colour picker 2
// pixels wider and 2 higher.
TCellRect BookmarkEditRect(const TCellRect& cell);
TCellRect BookmarkPickerRect(const TCellRect& cell);
