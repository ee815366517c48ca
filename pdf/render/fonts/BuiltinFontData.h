#pragma once
// Font data built into the program. The sources are generated at build time from published data
// (tools/gen_builtin_cmaps.py, tools/gen_glyph_tables.py) into the build tree.
#include <cstdint>
#include <span>
#include <string_view>

// The zlib-compressed binary CMap of a built-in resource: 11101 (Adobe-Japan1 CID to Unicode),
// 11102 ("90msp-RKSJ-H"), 11103 ("90ms-RKSJ-H"); empty for any other number.
std::string_view BuiltinCMapData(int32_t resourceId);

// The zlib-compressed glyph-name index (the Adobe Glyph List in its indexed form).
std::string_view GlyphNameIndexData();

struct TSymbolWidth {
  const char* name;
  int16_t width;
};
// The glyphs of the Symbol font with their advance widths, in byte order of the names.
std::span<const TSymbolWidth> SymbolFontWidths();
