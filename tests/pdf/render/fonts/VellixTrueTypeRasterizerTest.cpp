// The TrueType rasterizers: glyph look-up, placement and caching, installed fonts through the
// repository's fontconfig file, and the Windows reading of collections.
#include "pdf/render/fonts/VellixTrueTypeRasterizer.h"

#include <gtest/gtest.h>

#include "../graphics/RecordingCanvas.h"
#include "FontTestSupport.h"
#include "pdf/core/objects/TVellixStringList.h"

using namespace fonttest;

namespace {

// A square of the given size at the origin.
std::string Box(int size) {
  return SimpleGlyph({3}, {{0, 0, true}, {size, 0, true}, {size, size, true}, {0, size, true}});
}

std::vector<std::string> Draw(TPDFFontRasterizer& rasterizer, std::string_view name, const TPDFMatrix& matrix = {},
                              double x = 0, double y = 0, bool* result = nullptr) {
  RecordingCanvas canvas;
  const bool drawn = rasterizer.DrawGlyph(&canvas, matrix, name, x, y);
  if (result) *result = drawn;
  return canvas.calls;
}

// Glyph i is a box of size 10 * (i + 1), so the first call tells which glyph was drawn.
FontBuilder Boxes(int count) {
  FontBuilder font;
  for (int i = 0; i < count; ++i) font.glyphs.push_back(Box(10 * (i + 1)));
  font.advances = {500};
  return font;
}

std::string FirstLine(const std::vector<std::string>& calls) { return calls.size() > 1 ? calls[1] : "none"; }

}  // namespace

TEST(VellixTrueTypeRasterizer, GlyphSpaceIsAThousandthOfAnEmMovedThenTransformed) {
  FontBuilder font;
  font.unitsPerEm = 2048;
  font.glyphs = {Box(2048)};
  font.advances = {2048};
  TPDFTrueTypeRasterizer2 rasterizer;
  rasterizer.LoadProgram(font.Build());
  EXPECT_EQ(Draw(rasterizer, "GID:0"), (std::vector<std::string>{"MoveTo 0 0", "LineTo 1000 0", "LineTo 1000 1000",
                                                                 "LineTo 0 1000", "LineTo 0 0", "ClosePath"}));
  // Moved by (10, 20) in glyph space, then scaled by the matrix.
  EXPECT_EQ(Draw(rasterizer, "GID:0", ScalingMatrix(0.5, 2), 10, 20)[1], "LineTo 505 40");
  EXPECT_EQ(rasterizer.GetWidthScale(), 1.0);
  TPDFTrueTypeRasterizer2 empty;
  bool drawn = true;
  EXPECT_TRUE(Draw(empty, "A", {}, 0, 0, &drawn).empty());
  EXPECT_FALSE(drawn);
}

TEST(VellixTrueTypeRasterizer, FindsGlyphsInTheOrderOfTheLookUps) {
  FontBuilder font = Boxes(8);
  std::vector<uint16_t> indexes(8, 0);
  indexes[7] = 258;  // "special"
  std::string post;
  U32(post, 0x00020000);
  for (int i = 0; i < 7; ++i) U32(post, 0);
  U16(post, 8);
  for (uint16_t i : indexes) U16(post, i);
  U8(post, 7);
  post += "special";
  font.tables["post"] = post;
  std::string mac;  // format 0, 256 codes: MacRoman 0x8A ("adieresis") is glyph 6
  U16(mac, 0);
  U16(mac, 262);
  U16(mac, 0);
  for (int code = 0; code < 256; ++code) U8(mac, code == 0x8A ? 6 : 0);
  font.tables["cmap"] = CmapTable({{1, 0, mac},
                                   {3, 0, CmapFormat4({{0xF041, 0xF041, static_cast<int16_t>(5 - 0xF041)}})},
                                   {3, 1, CmapFormat4({{0x42, 0x42, static_cast<int16_t>(3 - 0x42)}})}});
  struct Case {
    bool symbolic;
    const char* name;
    int glyph;
  };
  const Case cases[] = {
      {false, "GID:4", 4},   {false, "B", 3},         {false, "adieresis", 6}, {false, "special", 7},
      {false, "nothing", 0}, {true, "CID:65", 5},     {false, "CID:65", 0},    {true, "GID:0", 0},
      {true, "space", 0},    {false, "GID:99999", 0}, {true, "CID:66", 3},
  };
  for (const Case& c : cases) {
    TPDFTrueTypeRasterizer2 rasterizer;
    rasterizer.SetSymbolic(c.symbolic ? 4 : 32);
    rasterizer.LoadProgram(font.Build());
    EXPECT_EQ(rasterizer.FindGlyph(c.name), c.glyph) << c.name;
    const int size = 10 * (c.glyph + 1);
    EXPECT_EQ(FirstLine(Draw(rasterizer, c.name)), "LineTo " + std::to_string(size) + " 0") << c.name;
  }
}

// Subsets that keep nothing but a map of the Unicode platform (no Windows or Macintosh map, no glyph
// names): a symbolic font takes its codes straight through it, any other its names' characters.
TEST(VellixTrueTypeRasterizer, FindsGlyphsThroughMapsOfTheUnicodePlatform) {
  FontBuilder font = Boxes(8);
  std::string bytes;  // format 0: code 0x3B is glyph 6
  U16(bytes, 0);
  U16(bytes, 262);
  U16(bytes, 0);
  for (int code = 0; code < 256; ++code) U8(bytes, code == 0x3B ? 6 : 0);
  std::string post;  // format 3: no names
  U32(post, 0x00030000);
  for (int i = 0; i < 7; ++i) U32(post, 0);
  font.tables["post"] = post;
  struct Case {
    const char* what;
    CmapSubtable map;
    bool symbolic;
    const char* name;
    int glyph;
  };
  const Case cases[] = {
      {"symbolic, format 0", {0, 0, bytes}, true, "CID:59", 6},
      {"symbolic, code outside the map", {0, 0, bytes}, true, "CID:60", 0},
      {"symbolic, format 4 of encoding 3",
       {0, 3, CmapFormat4({{0x41, 0x41, static_cast<int16_t>(4 - 0x41)}})},
       true,
       "CID:65",
       4},
      {"by name, format 4 of encoding 3",
       {0, 3, CmapFormat4({{0x41, 0x41, static_cast<int16_t>(4 - 0x41)}})},
       false,
       "A",
       4},
      {"by name, a map of codes", {0, 0, bytes}, false, "semicolon", 6},
  };
  for (const Case& c : cases) {
    font.tables["cmap"] = CmapTable({c.map});
    TPDFTrueTypeRasterizer2 rasterizer;
    rasterizer.SetSymbolic(c.symbolic ? 4 : 32);
    rasterizer.LoadProgram(font.Build());
    if (!c.symbolic) {
      TGlyphNames names;
      names[0x3B] = "semicolon";
      rasterizer.SetCodeNames(names);
    }
    EXPECT_EQ(rasterizer.FindGlyph(c.name), c.glyph) << c.what;
  }
}

TEST(VellixTrueTypeRasterizer, GidZeroWithoutCodeTablesAndCachedShapes) {
  FontBuilder font = Boxes(3);
  TPDFTrueTypeRasterizer2 rasterizer;
  rasterizer.LoadProgram(font.Build());
  EXPECT_EQ(FirstLine(Draw(rasterizer, "GID:0")), "LineTo 10 0");
  // The second use replays the recorded shape at the new place.
  EXPECT_EQ(FirstLine(Draw(rasterizer, "GID:0", {}, 5, 0)), "LineTo 15 0");
  TGlyphNames names;
  names[65] = "nothing";
  TGlyphWidths widths;
  widths.fill(7);
  rasterizer.GetWidths(names, widths);
  EXPECT_EQ(widths[65], 7);
}

TEST(VellixTrueTypeRasterizer, ReadsInstalledFontsThroughFontconfig) {
  UseTestFontConfig();
  struct Case {
    const char* family;
    bool bold;
    const char* file;  // the file whose bytes are read
    bool cff;
  };
  const Case cases[] = {
      {"Arial", false, "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", false},
      {"Arial", true, "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf", false},
      {"Times New Roman", false, kLiberationSerif, false},
      {"DejaVu Sans", false, kDejaVuSans, false},
      {"Nimbus Sans", false, "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", true},
      // A family nobody has: fontconfig's default, a font of the test set.
      {"No Such Family", false, nullptr, false},
  };
  for (const Case& c : cases) {
    TPDFTrueTypeRasterizer2 rasterizer;
    rasterizer.Font().family = c.family;
    rasterizer.Font().bold = c.bold;
    rasterizer.LoadSystemFont();
    if (!c.file) {
      EXPECT_GT(rasterizer.Parser().GlyphCount(), 100) << c.family;
      continue;
    }
    const std::string bytes = testenv::ReadFile(c.file);
    TPDFTrueTypeParser expected;
    expected.LoadFromString(bytes);
    EXPECT_EQ(rasterizer.IsCFF(), c.cff) << c.family;
    EXPECT_EQ(rasterizer.FontData() == bytes, c.cff) << c.family;
    EXPECT_EQ(rasterizer.Parser().Directory().size(), expected.Directory().size()) << c.family;
    EXPECT_EQ(rasterizer.Parser().GlyphCount(), expected.GlyphCount()) << c.family;
    if (!c.cff) {
      bool drawn = false;
      EXPECT_FALSE(Draw(rasterizer, "A", {}, 0, 0, &drawn).empty()) << c.family;
      EXPECT_TRUE(drawn);
    }
  }
}

TEST(VellixTrueTypeRasterizer, CollectionsReadTheWindowsWay) {
  // A collection of two fonts: its second face is read from its own table directory to the end of
  // the file, and the parser subtracts that offset from the directory's offsets.
  const std::string first = Boxes(1).Build(), second = Boxes(4).Build();
  std::string ttc = "ttcf";
  U32(ttc, 0x00010000);
  U32(ttc, 2);
  const uint32_t firstAt = 20, secondAt = 20 + static_cast<uint32_t>(first.size());
  U32(ttc, firstAt);
  U32(ttc, secondAt);
  // Table offsets in a collection count from the start of the file.
  const auto rebased = [](std::string font, uint32_t at) {
    const uint16_t tables = static_cast<uint16_t>(static_cast<uint8_t>(font[4]) << 8 | static_cast<uint8_t>(font[5]));
    for (uint16_t t = 0; t < tables; ++t) {
      const size_t field = 12 + 16 * t + 8;
      uint32_t offset = 0;
      for (int k = 0; k < 4; ++k) offset = offset << 8 | static_cast<uint8_t>(font[field + k]);
      std::string value;
      U32(value, offset + at);
      font.replace(field, 4, value);
    }
    return font;
  };
  ttc += rebased(first, firstAt) + rebased(second, secondAt);
  testenv::TempDir dir;
  testenv::WriteFile(dir / "two.ttc", ttc);
  const TInstalledFontFile face{(dir / "two.ttc").string(), 1, "Two"};
  EXPECT_EQ(InstalledFontDataSize(face, kCollectionTag), static_cast<int64_t>(ttc.size()));
  const int64_t size = InstalledFontDataSize(face, 0);
  EXPECT_EQ(size, static_cast<int64_t>(ttc.size() - secondAt));
  const std::string data = ReadInstalledFontData(face);
  ASSERT_EQ(data.size(), static_cast<size_t>(size));
  TPDFTrueTypeParser parser;
  parser.SetCollectionOffset(InstalledFontDataSize(face, kCollectionTag) - size);
  parser.LoadFromString(data);
  EXPECT_EQ(parser.GlyphCount(), 4);
  EXPECT_EQ(parser.Glyph(3).points[1].x, 40);
  // A single font has no collection size; a face past the collection reads nothing.
  testenv::WriteFile(dir / "one.ttf", first);
  EXPECT_EQ(InstalledFontDataSize({(dir / "one.ttf").string(), 0, ""}, kCollectionTag), kFontDataError);
  EXPECT_EQ(InstalledFontDataSize({(dir / "one.ttf").string(), 0, ""}, 0), static_cast<int64_t>(first.size()));
  EXPECT_EQ(InstalledFontDataSize({(dir / "two.ttc").string(), 2, ""}, 0), kFontDataError);
  EXPECT_TRUE(ReadInstalledFontData({(dir / "missing.ttf").string(), 0, ""}).empty());
}

TEST(VellixTrueTypeRasterizer, SimpleRasterizerDrawsCharacterCodes) {
  UseTestFontConfig();
  EXPECT_EQ(TPDFSimpleTrueTypeRasterizer::OutlineFontSize(96), 750);
  EXPECT_EQ(TPDFSimpleTrueTypeRasterizer::OutlineFontSize(0), 750);
  EXPECT_EQ(TPDFSimpleTrueTypeRasterizer::OutlineFontSize(72), 1000);
  TPDFTrueTypeRasterizer2 reference;
  reference.LoadProgram(testenv::ReadFile(kDejaVuSans));
  struct Case {
    const char* name;
    bool result;
    const char* same;  // the glyph name drawn, or nothing
  };
  const Case cases[] = {
      {"CID:65", true, "A"},       {"GID:946", true, "beta"},           {"CID:0", false, nullptr},
      {"A", false, nullptr},       {"CID:99999999999", false, nullptr}, {"CID:1114112", false, nullptr},
      {"CID:57344", true, nullptr} /* unmapped: nothing */};
  for (const Case& c : cases) {
    TPDFSimpleTrueTypeRasterizer rasterizer;
    rasterizer.Font().family = "DejaVu Sans";
    bool drawn = !c.result;
    const auto calls = Draw(rasterizer, c.name, {}, 0, 0, &drawn);
    EXPECT_EQ(drawn, c.result) << c.name;
    if (c.same)
      EXPECT_EQ(calls, Draw(reference, c.same)) << c.name;
    else
      EXPECT_TRUE(calls.empty()) << c.name;
  }
}

TEST(VellixTrueTypeRasterizer, InstalledFamiliesAndTheDingbatsFont) {
  UseTestFontConfig();
  const TVellixStringList& families = InstalledFontFamilies(1);
  EXPECT_GE(families.IndexOf("DejaVu Sans"), 0);
  EXPECT_GE(families.IndexOf("Liberation Serif"), 0);
  EXPECT_GE(families.IndexOf("Nimbus Sans"), 0);
  for (int32_t i = 1; i < families.GetCount(); ++i)
    EXPECT_LT(families.CompareStrings(families.Get(i - 1), families.Get(i)), 0) << families.Get(i);
  EXPECT_EQ(&InstalledFontFamilies(1), &families);
  // None of the test fonts covers Japanese.
  EXPECT_EQ(InstalledFontFamilies(128).IndexOf("Liberation Serif"), -1);
  const std::string dingbats = BuiltinDingbatsFont();
  ASSERT_GT(dingbats.size(), 1000u);
  TPDFTrueTypeParser parser;
  parser.LoadFromString(dingbats);
  EXPECT_GT(parser.GetCFFOffset(), 0);
}

TEST(VellixTrueTypeRasterizer, InstalledFontsAreReadOncePerProcess) {
  UseTestFontConfig();
  TPDFSimpleTrueTypeRasterizer first, second, other;
  first.Font().family = second.Font().family = "DejaVu Sans";
  other.Font().family = "Liberation Serif";
  ASSERT_GT(first.Parser().GlyphCount(), 0);
  EXPECT_EQ(&first.Parser(), &second.Parser());
  EXPECT_NE(&first.Parser(), &other.Parser());
  EXPECT_GT(second.GlyphOfCharacter('A'), 0);
  // A document font drawn with the installed font (a Helvetica without its program) shares it too;
  // one with its own program keeps that.
  TPDFTrueTypeRasterizer2 substitute, embedded;
  substitute.Font().family = "DejaVu Sans";
  substitute.LoadSystemFont();
  EXPECT_EQ(&substitute.Parser(), &first.Parser());
  embedded.LoadProgram(testenv::ReadFile(kDejaVuSans));
  EXPECT_NE(&embedded.Parser(), &first.Parser());
  EXPECT_EQ(embedded.Parser().GlyphCount(), first.Parser().GlyphCount());
  // After many other fonts, one still drawn with is shared, not read again.
  for (const char* family : {"Liberation Sans", "Liberation Mono", "Nimbus Sans", "Nimbus Roman", "D050000L"}) {
    TPDFSimpleTrueTypeRasterizer filler;
    filler.Font().family = family;
    filler.Parser();
  }
  TPDFSimpleTrueTypeRasterizer again;
  again.Font().family = "DejaVu Sans";
  EXPECT_EQ(&again.Parser(), &first.Parser());
  EXPECT_GT(again.GlyphOfCharacter('A'), 0);
}
