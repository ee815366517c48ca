#pragma once
// The tables that turn character codes of simple fonts into glyph names and glyph names into text:
// the Latin character set with its four encodings, MacExpertEncoding, and the glyph-name index (the
// Adobe Glyph List). The standard 14 fonts' metrics are in StandardFontTables.h.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "pdf/core/objects/PDFDocEncoding.h"

class TPDFArray;

using TGlyphNames = std::array<std::string, 256>;
using TGlyphTexts = std::array<std::string, 256>;
using TGlyphUnicodeTexts = std::array<std::u16string, 256>;

enum TEncodingId : int32_t {
  kStandardEncoding = 0,
  kMacRomanEncoding = 1,
  kWinAnsiEncoding = 2,
  kPDFDocEncoding = 3,
  kMacExpertEncoding = 4,
};

constexpr int32_t kLatinTableSize = 229;

// The glyph name of every code of an encoding; unassigned codes get the encoding's filler name.
void EncodingGlyphNames(int32_t encodingId, TGlyphNames& names);
// The WinAnsiEncoding byte of each glyph name ("fi", "fl" and "-" for the three Latin glyphs that have
// none); empty for names outside the Latin table.
void NamesToChars(const TGlyphNames& names, TGlyphTexts& chars);
// The Unicode text of each glyph name (GlyphNameText); dingbat names count only for the ZapfDingbats
// font.
void NamesToUnicode(const TGlyphNames& names, TGlyphUnicodeTexts& texts, bool dingbats = false);
// Applies a font's /Differences array: a number sets the current code, a name renames it and moves on.
void ApplyDifferences(TGlyphNames& names, const TPDFArray* differences);

// Position 1 to 229 of a name in the Latin table, 0 when absent (case-sensitive).
int32_t LatinGlyphIndex(std::string_view name);
// The Latin glyph at a position 1 to 229.
std::string_view LatinGlyphName(int32_t index);
uint16_t LatinGlyphUnicode(int32_t index);
// Its code in an encoding 0 to 3, -1 where the encoding has none.
int32_t LatinGlyphCode(int32_t index, int32_t encodingId);

// The 16-bit value of a glyph name in the glyph-name index; 0 when absent.
uint16_t GlyphNameUnicode(std::string_view name);
// The character a glyph name stands for: a Latin or glyph-list name, or one that spells its code
// ("uni20AC", "u20AC", "u1F600"); 0 when it names none.
uint32_t GlyphNameCharacter(std::string_view name);
// The text a glyph name stands for, by the Adobe Glyph List's rules: the name up to its first period
// ("one.os", "a.sc"), cut at underscores into components ("T_h.liga", "f_f_i"), each a Latin or
// glyph-list name, "uni" with groups of four hex digits or "u" with four to six. A component that
// names nothing, or only a control character, adds nothing. Dingbat names ("a20") count only when
// `dingbats` is set: elsewhere "a20" is just a key, as in the glyph procedures of Type 3 fonts.
std::u16string GlyphNameText(std::string_view name, bool dingbats);
// The glyph index a "g" name spells ("g42"); -1 for any other name.
int32_t GlyphNameIndexNumber(std::string_view name);
// The inflated glyph-name index, made on first use.
const std::string& GlyphNameIndex();

// The shared PDFDocEncoding table of the document core (code to UTF-16).
inline const TPDFDocEncodingTable& PDFDocEncodingToUnicode() { return PDFDocEncodingTable(); }
