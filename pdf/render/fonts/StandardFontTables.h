#pragma once
// The 14 standard fonts: their alias lists, substitute names and metrics, the advance widths of their
// glyphs, and the width table of the Japanese substitute HeiseiKakuGo-W5.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "pdf/render/fonts/VellixFontConst.h"

struct TStandardFontInfo {
  // The names that stand for the font, each ended by "*".
  const char* aliases;
  // The family and style of the installed font that replaces it ("Arial,Bold").
  const char* substitute;
  int16_t bbox[4];  // llx lly urx ury, 1/1000 em
  int16_t ascent;
  int16_t descent;
};

constexpr int32_t kStandardFontCount = 14;
// Fonts by index 1 to 14: Courier (1-4), Helvetica (5-8), Times (9-12), Symbol, ZapfDingbats.
const TStandardFontInfo& StandardFont(int32_t index);

using TGlyphWidths = std::array<int32_t, 256>;
// The standard width of each code's glyph in font 1 to 13 (750 for a name the font lacks); font 14 and
// other indexes leave the widths as they are.
void StandardWidths(int32_t index, const TGlyphNames& names, TGlyphWidths& widths);
// The standard width of one glyph of font 1 to 13; -1 when the font has no such glyph.
int32_t StandardGlyphWidth(int32_t index, std::string_view name);

// HeiseiKakuGo-W5: the width of a UTF-16 code, 0 when the table has none.
uint16_t HeiseiKakuGoW5Width(uint16_t code);
// The same table as six blocks of 513 bytes: a high byte, then 256 big-endian widths for the low bytes.
const std::string& HeiseiKakuGoW5Blocks();
