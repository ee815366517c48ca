#include "pdf/render/text/VerticalColumns.h"

#include <algorithm>

namespace {

struct Piece {
  TTextColumn place;
  std::u16string text;
};

bool SideBySide(const TTextColumn& a, const TTextColumn& b) { return a.bottom <= b.top && b.bottom <= a.top; }

void TrimBreaks(std::u16string& text) {
  while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' ')) text.pop_back();
}

}  // namespace

std::u16string OrderColumns(const std::u16string& text, const std::vector<TTextColumn>& columns) {
  std::u16string out;
  out.reserve(text.size());
  size_t next = 0;  // the column of the next mark
  size_t i = 0;
  bool breakDue = false;  // text after a passage starts on a line of its own
  while (i < text.size()) {
    if (text[i] == kPassageEnd) {
      ++i;
      continue;
    }
    if (text[i] != kColumnMark) {
      const char16_t c = text[i++];
      if (breakDue && c != u' ' && c != u'\r' && c != u'\n') {
        out += u"\r\n";
        breakDue = false;
      }
      if (!breakDue || c != u' ') out.push_back(c);
      if (c == u'\n') breakDue = false;
      continue;
    }
    std::vector<Piece> passage;
    while (i < text.size() && text[i] == kColumnMark) {
      ++i;
      Piece piece;
      if (next < columns.size()) piece.place = columns[next];
      ++next;
      while (i < text.size() && text[i] != kColumnMark && text[i] != kPassageEnd) piece.text.push_back(text[i++]);
      passage.push_back(std::move(piece));
    }
    const bool sideBySide = std::all_of(passage.begin(), passage.end(),
                                        [&](const Piece& p) { return SideBySide(p.place, passage.front().place); });
    if (sideBySide)
      std::stable_sort(passage.begin(), passage.end(),
                       [](const Piece& a, const Piece& b) { return a.place.x > b.place.x; });
    if (!out.empty() && out.back() != u'\n') out += u"\r\n";
    bool first = true;
    for (Piece& piece : passage) {
      TrimBreaks(piece.text);
      if (piece.text.empty()) continue;
      if (!first) out += u"\r\n";
      out += piece.text;
      first = false;
    }
    breakDue = !first;
  }
  return out;
}
