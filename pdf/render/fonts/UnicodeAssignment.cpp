#include "pdf/render/fonts/UnicodeAssignment.h"

#include <algorithm>

bool IsReadableCharacter(uint32_t c) {
  if (c > 0x10FFFF) return false;
  const TCodePointRange* end = kUnreadableRanges + kUnreadableRangeCount;
  const TCodePointRange* after =
      std::upper_bound(kUnreadableRanges, end, c, [](uint32_t v, const TCodePointRange& r) { return v < r.first; });
  return after == kUnreadableRanges || c > (after - 1)->last;
}

bool IsReadableText(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (!IsReadableCharacter(c)) return false;
  }
  return true;
}
