#pragma once
// Vertical writing in a page's plain text. Each column of a vertical font reads as one line, top to
// bottom, and the columns of one passage follow from right to left, whatever order the page draws
// them in. While the extractor runs it marks in the text where each column starts (and where
// horizontal text follows a passage) and notes each column's place on the page; OrderColumns then
// puts the columns in reading order and takes the marks out.
#include <string>
#include <vector>

// Stands before the first character of a column (a control character no page text keeps).
constexpr char16_t kColumnMark = 0x0001;
// Stands before the first horizontal character that follows columns.
constexpr char16_t kPassageEnd = 0x0002;

struct TTextColumn {
  // The page position of the column's first glyph centre, and how far the column reaches up and down.
  double x = 0;
  double top = 0;
  double bottom = 0;
};

// The text with each passage's columns (the marked runs between a passage's start and its end mark)
// ordered right to left when they stand side by side (each reaches into the height of the first),
// each column a line of its own; the marks are gone. `columns` holds the marks' columns
// in order of the marks.
std::u16string OrderColumns(const std::u16string& text, const std::vector<TTextColumn>& columns);
