// The standard fonts' widths against the URW metric files, and the fixed rows.
#include "pdf/render/fonts/StandardFontTables.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>

#include "FontTestSupport.h"

namespace {

// Glyph name -> advance width of every encoded or unencoded glyph of an AFM file.
std::map<std::string, int> AfmWidths(const std::string& file) {
  std::map<std::string, int> widths;
  // A file that cannot be opened gives no lines, so the map comes back empty and the caller's size
  // check has to catch it.
  std::ifstream in(std::string(fonttest::kUrwAfmDir) + file + ".afm");
  // The code may be negative, which is how AFM marks unencoded glyphs, so those are kept too.
  // Group 1 is the width, group 2 the name: "C 65 ; WX 667 ; N A ;" stores 667 under "A".
  const std::regex line(R"(^C -?\d+ ; WX (\d+) ; N (\S+) ;)");
  std::smatch m;
  for (std::string text; std::getline(in, text);)
    if (std::regex_search(text, m, line)) widths[m[2]] = std::stoi(m[1]);
  return widths;
}

}  // namespace

TEST(StandardFontTables, WidthsEqualTheMetricFiles) {
  const char* files[] = {"NimbusMonoPS-Regular",  "NimbusMonoPS-Bold",  "NimbusMonoPS-BoldItalic",
                         "NimbusMonoPS-Italic",   "NimbusSans-Regular", "NimbusSans-Bold",
                         "NimbusSans-BoldItalic", "NimbusSans-Italic",  "NimbusRoman-Regular",
                         "NimbusRoman-Bold",      "NimbusRoman-Italic", "NimbusRoman-BoldItalic",
                         "StandardSymbolsPS"};
  // Font numbers start at 1, so the order of the files must follow them: font 5 reads files[4],
  // NimbusSans-Regular.
  for (int32_t index = 1; index <= 13; ++index) {
    const auto afm = AfmWidths(files[index - 1]);
    ASSERT_GT(afm.size(), 180u) << files[index - 1];
    int checked = 0;
    if (index <= 12) {
      // The Latin fonts are checked from the table towards the file: glyphs that only the file has
      // are not compared.
      for (int32_t glyph = 1; glyph <= kLatinTableSize; ++glyph, ++checked) {
        const std::string name(LatinGlyphName(glyph));
        ASSERT_TRUE(afm.count(name)) << name;
        EXPECT_EQ(StandardGlyphWidth(index, name), afm.at(name)) << files[index - 1] << " " << name;
      }
    } else {
      // The symbol font goes the other way, from the file to the look-up, so a name the file has
      // but the look-up lacks shows up.
      for (const auto& [name, width] : afm) {
        if (name == ".notdef") continue;
        EXPECT_EQ(StandardGlyphWidth(index, name), width) << name;
        ++checked;
      }
    }
    EXPECT_GE(checked, 189);
  }
}

TEST(StandardFontTables, WidthsPerCodeFollowTheNames) {
  TGlyphNames names;
  EncodingGlyphNames(kWinAnsiEncoding, names);
  names[1] = "Alpha";
  struct Case {
    int32_t font;
    int32_t code;
    int32_t width;
  };
  const Case cases[] = {{1, 'A', 600}, {5, 'A', 667},  {9, 'A', 722}, {1, ' ', 600}, {5, ' ', 278},
                        {9, ' ', 250}, {1, 128, 600},  {5, 128, 556}, {9, 128, 500}, {5, 1, 750},
                        {13, 1, 722},  {13, 'A', 750}, {14, 'A', -1}, {0, 'A', -1},  {15, 'A', -1}};
  for (const Case& c : cases) {
    TGlyphWidths widths;
    // Presetting -1 lets fonts 0, 14 and 15 show that they got no width.
    widths.fill(-1);
    StandardWidths(c.font, names, widths);
    EXPECT_EQ(widths[static_cast<size_t>(c.code)], c.width) << c.font << " " << c.code;
  }
  TGlyphNames symbols;
  symbols[65] = "Alpha";
  symbols[66] = "Beta";
  symbols[68] = "Delta";
  TGlyphWidths widths{};
  StandardWidths(13, symbols, widths);
  EXPECT_EQ(widths[65], 722);
  EXPECT_EQ(widths[66], 667);
  EXPECT_EQ(widths[68], 612);
}

TEST(StandardFontTables, RowsAndTheJapaneseWidths) {
  EXPECT_STREQ(StandardFont(5).substitute, "Arial");
  EXPECT_EQ(StandardFont(5).ascent, 718);
  EXPECT_STREQ(StandardFont(14).aliases, "ZapfDingbats*");
  EXPECT_EQ(StandardFont(2).bbox[0], -113);
  EXPECT_EQ(HeiseiKakuGoW5Width(0x41), 667);
  EXPECT_EQ(HeiseiKakuGoW5Width(0xFF70), 500);
  EXPECT_EQ(HeiseiKakuGoW5Width(0x3042), 0);
  const std::string& blocks = HeiseiKakuGoW5Blocks();
  // Six blocks of 513 bytes: one lead byte, then 256 two-byte big-endian values. Byte 513 is thus
  // the second block's lead byte, and the value for 0x40 starts at 1 + 128 = 129.
  ASSERT_EQ(blocks.size(), 6u * 513u);
  EXPECT_EQ(static_cast<uint8_t>(blocks[513]), 0x20);
  // 0x0040 in the first block: 1015 = 0x03F7.
  EXPECT_EQ(static_cast<uint8_t>(blocks[1 + 0x40 * 2]), 0x03);
  EXPECT_EQ(static_cast<uint8_t>(blocks[2 + 0x40 * 2]), 0xF7);
}
