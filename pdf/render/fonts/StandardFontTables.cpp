#include "pdf/render/fonts/StandardFontTables.h"

#include <algorithm>
#include <mutex>

#include "pdf/core/page/VellixStandardFontTables.h"
#include "pdf/render/fonts/BuiltinFontData.h"

namespace {

constexpr TStandardFontInfo kStandardFonts[kStandardFontCount] = {
    {"Courier*CourierNew*CourierNewPSMT*CourierNewPS*", "CourierNew", {-28, -250, 628, 805}, 629, -157},
    {"Courier-Bold*Courier,Bold*CourierNew-Bold*CourierNew,Bold*CourierNewPS,BoldMT*CourierNewPS,Bold*"
     "CourierNewPS,BoldMT,Bold*",
     "CourierNew,Bold",
     {-113, -250, 749, 801},
     626,
     -142},
    {"Courier-BoldOblique*Courier,BoldItalic*CourierNew-BoldItalic*CourierNew,BoldItalic*"
     "CourierNewPS-BoldItalicMT*",
     "CourierNew,BoldItalic",
     {-56, -250, 868, 801},
     626,
     -142},
    {"Courier-Oblique*Courier,Italic*CourierNew-Italic*CourierNew,Italic*CourierNewPS-ItalicMT*"
     "CourierNewPS,ItalicMT,Italic*",
     "CourierNew,Italic",
     {-28, -250, 742, 805},
     629,
     -157},
    {"Helvetica*Arial*ArialMT*HelveticaNeue-Roman*HelveticaNeue-UltraLight*Arial,BoldMT,Bold*",
     "Arial",
     {-166, -225, 1000, 931},
     718,
     -207},
    {"Helvetica-Bold*Helvetica,Bold*Arial-Bold*Arial,Bold*Arial-BoldMT*HelveticaNeue,Bold*",
     "Arial,Bold",
     {-170, -228, 1003, 962},
     718,
     -207},
    {"Helvetica-BoldOblique*Helvetica-BoldItalic*Helvetica,BoldItalic*Arial-BoldItalic*Arial,BoldItalic*"
     "Arial-BoldItalicMT*",
     "Arial,BoldItalic",
     {-174, -228, 1114, 962},
     718,
     -207},
    {"Helvetica-Oblique*Helvetica-Italic*Helvetica,Italic*Arial-Italic*Arial,Italic*Arial-ItalicMT*",
     "Arial,Italic",
     {-170, -225, 1116, 931},
     718,
     -207},
    {"Times-Roman*TimesNewRoman*TimesNewRomanPS*TimesNewRomanPSMT*",
     "TimesNewRoman",
     {-168, -218, 1000, 898},
     683,
     -217},
    {"Times-Bold*TimesNewRoman-Bold*TimesNewRoman,Bold*TimesNewRomanPS-Bold*TimesNewRomanPS-BoldMT*"
     "TimesNewRomanPS,Bold*TimesNewRomanPS,BoldMT*",
     "TimesNewRoman,Bold",
     {-168, -218, 1000, 935},
     676,
     -205},
    {"Times-Italic*TimesNewRoman-Italic*TimesNewRoman,Italic*TimesNewRomanPS-Italic*"
     "TimesNewRomanPS-ItalicMT*",
     "TimesNewRoman,Italic",
     {-169, -217, 1010, 883},
     683,
     -205},
    {"Times-BoldItalic*TimesNewRoman-BoldItalic*TimesNewRoman,BoldItalic*TimesNewRomanPS-BoldItalic*"
     "TimesNewRomanPS-BoldItalicMT*",
     "TimesNewRoman,BoldItalic",
     {-200, -218, 996, 921},
     699,
     -205},
    {"Symbol*", "Symbol", {-180, -293, 1090, 1010}, 699, -205},
    {"ZapfDingbats*", "ZapfDingbats", {-180, -293, 1090, 1010}, 699, -205},
};

constexpr int32_t kSymbolIndex = 13;
constexpr int32_t kMissingWidth = 750;

struct TWidthRun {
  uint16_t first;
  uint16_t last;
  uint16_t width;
};

// HeiseiKakuGo-W5 widths by UTF-16 code, in the order of the stored blocks (high bytes 00, 20, 03, 01,
// FB, FF).
constexpr TWidthRun kHeiseiRuns[] = {
    {0x0020, 0x0021, 278}, {0x0022, 0x0022, 355}, {0x0023, 0x0024, 556}, {0x0025, 0x0025, 889}, {0x0026, 0x0026, 667},
    {0x0027, 0x0027, 191}, {0x0028, 0x0029, 333}, {0x002A, 0x002A, 389}, {0x002B, 0x002B, 584}, {0x002C, 0x002F, 278},
    {0x0030, 0x0039, 556}, {0x003A, 0x003B, 278}, {0x003C, 0x003E, 584}, {0x003F, 0x003F, 556}, {0x0040, 0x0040, 1015},
    {0x0041, 0x0042, 667}, {0x0043, 0x0044, 722}, {0x0045, 0x0045, 667}, {0x0046, 0x0046, 611}, {0x0047, 0x0047, 778},
    {0x0048, 0x0048, 722}, {0x0049, 0x0049, 278}, {0x004A, 0x004A, 500}, {0x004B, 0x004B, 667}, {0x004C, 0x004C, 556},
    {0x004D, 0x004D, 833}, {0x004E, 0x004E, 722}, {0x004F, 0x004F, 778}, {0x0050, 0x0050, 667}, {0x0051, 0x0051, 778},
    {0x0052, 0x0052, 722}, {0x0053, 0x0053, 667}, {0x0054, 0x0054, 611}, {0x0055, 0x0055, 722}, {0x0056, 0x0056, 667},
    {0x0057, 0x0057, 944}, {0x0058, 0x0059, 667}, {0x005A, 0x005A, 611}, {0x005B, 0x005D, 278}, {0x005E, 0x005E, 469},
    {0x0061, 0x0062, 556}, {0x0063, 0x0063, 500}, {0x0064, 0x0065, 556}, {0x0066, 0x0066, 278}, {0x0067, 0x0068, 556},
    {0x0069, 0x006A, 222}, {0x006B, 0x006B, 500}, {0x006C, 0x006C, 222}, {0x006D, 0x006D, 833}, {0x006E, 0x0071, 556},
    {0x0072, 0x0072, 333}, {0x0073, 0x0073, 500}, {0x0074, 0x0074, 278}, {0x0075, 0x0075, 556}, {0x0076, 0x0076, 500},
    {0x0077, 0x0077, 722}, {0x0078, 0x007A, 500}, {0x007B, 0x007B, 334}, {0x007C, 0x007C, 260}, {0x007D, 0x007D, 334},
    {0x00A1, 0x00A1, 333}, {0x00A2, 0x00A5, 556}, {0x00A9, 0x00A9, 737}, {0x00AA, 0x00AA, 370}, {0x00AB, 0x00AB, 556},
    {0x00AC, 0x00AD, 584}, {0x00AE, 0x00AE, 737}, {0x00B2, 0x00B3, 333}, {0x00B5, 0x00B5, 556}, {0x00B7, 0x00B7, 278},
    {0x00B9, 0x00B9, 333}, {0x00BA, 0x00BA, 365}, {0x00BB, 0x00BB, 556}, {0x00BC, 0x00BE, 834}, {0x00BF, 0x00BF, 611},
    {0x00C0, 0x00C5, 667}, {0x00C7, 0x00C7, 722}, {0x00C8, 0x00CB, 667}, {0x00CC, 0x00CF, 278}, {0x00D0, 0x00D1, 722},
    {0x00D2, 0x00D6, 778}, {0x00D8, 0x00D8, 778}, {0x00D9, 0x00DC, 722}, {0x00DD, 0x00DE, 667}, {0x00DF, 0x00DF, 611},
    {0x00E0, 0x00E5, 556}, {0x00E6, 0x00E6, 889}, {0x00E7, 0x00E7, 500}, {0x00E8, 0x00EB, 556}, {0x00EC, 0x00EF, 278},
    {0x00F0, 0x00F6, 556}, {0x00F8, 0x00F8, 611}, {0x00F9, 0x00FC, 556}, {0x00FD, 0x00FD, 500}, {0x00FE, 0x00FE, 556},
    {0x00FF, 0x00FF, 500}, {0x2002, 0x2002, 500}, {0x2011, 0x2011, 333}, {0x2013, 0x2013, 556}, {0x201A, 0x201A, 222},
    {0x201E, 0x201E, 333}, {0x2022, 0x2022, 350}, {0x2039, 0x203A, 333}, {0x203E, 0x203E, 500}, {0x2044, 0x2044, 167},
    {0x0300, 0x0304, 333}, {0x0305, 0x0305, 556}, {0x0306, 0x0308, 333}, {0x030A, 0x030C, 333}, {0x0327, 0x0328, 333},
    {0x0332, 0x0332, 556}, {0x0131, 0x0131, 278}, {0x0141, 0x0141, 556}, {0x0142, 0x0142, 222}, {0x0153, 0x0153, 944},
    {0x0160, 0x0160, 667}, {0x0161, 0x0161, 500}, {0x0178, 0x0178, 667}, {0x017D, 0x017D, 611}, {0x017E, 0x017E, 500},
    {0x01C0, 0x01C0, 260}, {0xFB01, 0xFB02, 500}, {0xFF61, 0xFF9F, 500}, {0xFFE8, 0xFFE8, 500},
};
constexpr uint8_t kHeiseiBlockOrder[6] = {0x00, 0x20, 0x03, 0x01, 0xFB, 0xFF};

int32_t SymbolWidth(std::string_view name) {
  const auto symbols = SymbolFontWidths();
  const auto found =
      std::lower_bound(symbols.begin(), symbols.end(), name,
                       [](const TSymbolWidth& s, std::string_view n) { return std::string_view(s.name) < n; });
  return found != symbols.end() && std::string_view(found->name) == name ? found->width : -1;
}

}  // namespace

const TStandardFontInfo& StandardFont(int32_t index) {
  return kStandardFonts[std::clamp(index, 1, kStandardFontCount) - 1];
}

int32_t StandardGlyphWidth(int32_t index, std::string_view name) {
  if (index >= 1 && index <= 12) {
    const int32_t glyph = LatinGlyphIndex(name);
    return glyph > 0 ? kLatinGlyphWidths[index - 1][glyph - 1] : -1;
  }
  if (index == kSymbolIndex) return SymbolWidth(name);
  return -1;
}

void StandardWidths(int32_t index, const TGlyphNames& names, TGlyphWidths& widths) {
  if (index < 1 || index > kSymbolIndex) return;
  for (size_t code = 0; code < 256; ++code) {
    const int32_t width = StandardGlyphWidth(index, names[code]);
    widths[code] = width >= 0 ? width : kMissingWidth;
  }
}

uint16_t HeiseiKakuGoW5Width(uint16_t code) {
  for (const TWidthRun& run : kHeiseiRuns)
    if (code >= run.first && code <= run.last) return run.width;
  return 0;
}

const std::string& HeiseiKakuGoW5Blocks() {
  static std::once_flag once;
  static std::string blocks;
  std::call_once(once, [] {
    for (uint8_t high : kHeiseiBlockOrder) {
      blocks.push_back(static_cast<char>(high));
      for (int low = 0; low < 256; ++low) {
        const uint16_t width = HeiseiKakuGoW5Width(static_cast<uint16_t>(high << 8 | low));
        blocks.push_back(static_cast<char>(width >> 8));
        blocks.push_back(static_cast<char>(width & 0xFF));
      }
    }
  });
  return blocks;
}
