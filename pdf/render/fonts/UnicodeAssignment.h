#pragma once
// Which code points carry a character a reader can read, type and search for: those the Unicode
// Character Database assigns, apart from the control characters, the private use areas and the
// surrogates. A font's code that comes out as anything else was mapped by a guess that went wrong.
#include <cstddef>
#include <cstdint>
#include <string_view>

struct TCodePointRange {
  uint32_t first;
  uint32_t last;
};
// Sorted, non-overlapping; generated from the Unicode Character Database at build time.
extern const TCodePointRange kUnreadableRanges[];
extern const size_t kUnreadableRangeCount;

bool IsReadableCharacter(uint32_t c);
// Whether every character of a UTF-16 text is readable (an unpaired surrogate is not).
bool IsReadableText(std::u16string_view text);
