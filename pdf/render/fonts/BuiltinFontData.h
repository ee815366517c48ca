#pragma once
// Font data built into the program. The sources are generated at build time from published data
// (tools/gen_builtin_cmaps.py, tools/gen_glyph_tables.py) into the build tree.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The zlib-compressed binary CMap of a built-in resource: 11101 (Adobe-Japan1 CID to Unicode),
// 11102 ("90msp-RKSJ-H"), 11103 ("90ms-RKSJ-H"), 11104, 11105, 11106 (Adobe-GB1, Adobe-CNS1 and
// Adobe-Korea1 CID to Unicode); empty for any other number.
std::string_view BuiltinCMapData(int32_t resourceId);

// The zlib-compressed ranges of a predefined encoding CMap of the Adobe-Japan1, -GB1, -CNS1 or -Korea1
// collection ("GBK-EUC-H", "UniJIS-UCS2-V", "V" ...), in the form tools/gen_builtin_cmaps.py describes;
// empty for a name that is none of them.
std::string_view PredefinedCMapData(std::string_view name);

// The zlib-compressed glyph-name index (the Adobe Glyph List in its indexed form).
std::string_view GlyphNameIndexData();

struct TSymbolWidth {
  const char* name;
  int16_t width;
};
// The glyphs of the Symbol font with their advance widths, in byte order of the names.
std::span<const TSymbolWidth> SymbolFontWidths();
