// The TrueType parser on small fonts made here, on installed fonts against FreeType, and on hostile
// tables.
#include "pdf/render/fonts/VellixTrueTypeParser.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <random>

#include "FontTestSupport.h"
#include "pdf/render/fonts/TrueTypeOutline.h"

using namespace fonttest;

namespace {

std::string Square() { return SimpleGlyph({3}, {{0, 0, true}, {100, 0, true}, {100, 100, true}, {0, 100, true}}); }

std::string PostFormat2(const std::vector<uint16_t>& indexes, const std::vector<std::string>& strings) {
  std::string post;
  U32(post, 0x00020000);
  for (int i = 0; i < 7; ++i) U32(post, 0);
  U16(post, static_cast<uint32_t>(indexes.size()));
  for (uint16_t i : indexes) U16(post, i);
  for (const std::string& s : strings) {
    U8(post, static_cast<uint32_t>(s.size()));
    post += s;
  }
  return post;
}

}  // namespace

TEST(VellixTrueTypeParser, AdvancesAreScaledToThousandthsOfAnEm) {
  const struct {
    uint16_t unitsPerEm, advance;
    int32_t expected;
  } cases[] = {{1000, 500, 500}, {2048, 1229, 600}, {2048, 2048, 1000}};
  for (const auto& c : cases) {
    FontBuilder font;
    font.unitsPerEm = c.unitsPerEm;
    font.glyphs = {Square(), Square()};
    font.advances = {c.advance, 300};
    TPDFTrueTypeParser parser;
    parser.LoadFromString(font.Build());
    EXPECT_EQ(parser.GetAdvance(0), c.expected);
    EXPECT_EQ(parser.GetAdvance(1), 300 * 1000 / c.unitsPerEm);
    // Past the metrics: the last advance.
    EXPECT_EQ(parser.GetAdvance(7), 300 * 1000 / c.unitsPerEm);
    EXPECT_EQ(parser.GetHeadInfo().unitsPerEm, c.unitsPerEm);
  }
  TPDFTrueTypeParser empty;
  empty.LoadFromString("");
  EXPECT_EQ(empty.GetAdvance(0), 750);
  EXPECT_EQ(empty.GlyphCount(), 0);
  EXPECT_EQ(empty.GetHeadInfo().unitsPerEm, 2048);
}

TEST(VellixTrueTypeParser, ReadsGlyphsNamesAndCodes) {
  FontBuilder font;
  std::vector<uint16_t> indexes(301, 0);
  indexes[1] = 36;     // "A"
  indexes[300] = 300;  // the 43rd string
  std::vector<std::string> strings;
  for (int i = 1; i <= 45; ++i) strings.push_back("name" + std::to_string(i));
  for (int i = 0; i < 301; ++i) font.glyphs.push_back(i == 2 ? std::string() : Square());
  font.glyphs[3] =
      CompositeGlyph({{1, 10, -20, 0x0003 | 0x0008, {0x2000}}, {2, 0, 0, 0x0003 | 0x0040, {0x4000, 0xC000}}});
  font.advances = {500};
  font.tables["post"] = PostFormat2(indexes, strings);
  font.tables["cmap"] = CmapTable({{3, 1, CmapFormat4({{0x20, 0x7E, -29}})}});
  TPDFTrueTypeParser parser;
  parser.LoadFromString(font.Build());
  ASSERT_EQ(parser.GlyphCount(), 301);
  EXPECT_EQ(parser.GlyphName(1), "A");
  EXPECT_EQ(parser.GlyphName(300), "name43");
  EXPECT_EQ(parser.GlyphIndexByName("name43"), 300);
  EXPECT_EQ(parser.GlyphIndexByName(".notdef"), 299);  // the last of many
  EXPECT_EQ(parser.GlyphIndexByName("Name43"), -1);
  const TPDFTTEncodingRecord& cmap = parser.Encoding(parser.FindEncoding(3, 1));
  ASSERT_EQ(cmap.codes.size(), 0x7Fu - 0x20u);
  EXPECT_EQ(cmap.glyphs[0x41 - 0x20], 36);
  EXPECT_EQ(parser.FindEncoding(1, 0), -1);
  // Equal 'loca' entries: an empty glyph.
  EXPECT_EQ(parser.Glyph(2).numberOfContours, 0);
  EXPECT_TRUE(parser.Glyph(2).points.empty());
  EXPECT_EQ(parser.Glyph(1).numberOfContours, 1);
  EXPECT_EQ(parser.Glyph(1).points.size(), 4u);
  EXPECT_EQ(parser.Glyph(1).points[2].x, 100);
  const auto& components = parser.Glyph(3).components;
  ASSERT_EQ(components.size(), 2u);
  EXPECT_EQ(components[0].xScale, 0.5);
  EXPECT_EQ(components[0].yScale, 0.5);
  EXPECT_EQ(components[0].argument2, -20);
  EXPECT_EQ(components[1].xScale, 1.0);
  EXPECT_EQ(components[1].yScale, -1.0);
  TPDFTTglyfTable outside;
  parser.GetGlyph(5000, outside);
  EXPECT_TRUE(outside.points.empty() && outside.components.empty());
}

TEST(VellixTrueTypeParser, ParsesOnlySfntDataAndFindsTheCFFTable) {
  FontBuilder font;
  font.glyphs = {Square()};
  font.advances = {500};
  const std::string data = font.Build();
  const struct {
    std::string head;
    bool parsed;
  } cases[] = {{std::string("\0\1\0\0", 4), true}, {"true", true}, {"OTTO", true}, {"typ1", true}, {"ttcf", false},
               {std::string("\0\2\0\0", 4), false}};
  for (const auto& c : cases) {
    TPDFTrueTypeParser parser;
    parser.LoadFromString(c.head + data.substr(4));
    EXPECT_EQ(parser.GlyphCount() == 1, c.parsed) << c.head;
  }
  font.tables["CFF "] = "CFF data";
  TPDFTrueTypeParser parser;
  parser.LoadFromString(font.Build());
  EXPECT_GT(parser.GetCFFOffset(), 0);
  EXPECT_EQ(parser.Directory()[static_cast<size_t>(parser.IndexOfTable("CFF "))].length, 8u);
  TPDFTrueTypeParser plain;
  plain.LoadFromString(data);
  EXPECT_EQ(plain.GetCFFOffset(), 0);
}

TEST(VellixTrueTypeParser, InstalledFontsReadAsFreeTypeReadsThem) {
  FT_Library library;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  for (const char* file : {kDejaVuSans, kLiberationSerif}) {
    FT_Face face;
    ASSERT_EQ(FT_New_Face(library, file, 0, &face), 0) << file;
    TPDFTrueTypeParser parser;
    parser.LoadFromString(testenv::ReadFile(file));
    ASSERT_EQ(parser.GlyphCount(), face->num_glyphs) << file;
    EXPECT_EQ(parser.GetHeadInfo().unitsPerEm, face->units_per_EM);
    EXPECT_EQ(parser.Problems(), "") << file;
    EXPECT_EQ(parser.GetHheaInfo().ascender, face->ascender * 1000 / face->units_per_EM);
    const int32_t unicode = parser.FindEncoding(3, 1);
    ASSERT_GE(unicode, 0);
    const TPDFTTEncodingRecord& cmap = parser.Encoding(unicode);
    ASSERT_EQ(FT_Select_Charmap(face, FT_ENCODING_UNICODE), 0);
    size_t mapped = 0;
    for (size_t i = 0; i < cmap.codes.size(); ++i) {
      EXPECT_EQ(cmap.glyphs[i], FT_Get_Char_Index(face, cmap.codes[i])) << file << " U+" << std::hex << cmap.codes[i];
      mapped += cmap.glyphs[i] != 0;
    }
    EXPECT_GT(mapped, 600u);
    for (int32_t g = 0; g < parser.GlyphCount(); ++g) {
      char name[128] = {};
      FT_Get_Glyph_Name(face, static_cast<FT_UInt>(g), name, sizeof name);
      ASSERT_EQ(parser.GlyphName(g), name) << file << " glyph " << g;
      ASSERT_EQ(FT_Load_Glyph(face, static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE), 0);
      EXPECT_EQ(parser.GetAdvance(g), face->glyph->metrics.horiAdvance * 1000 / face->units_per_EM) << g;
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
}

// Each hostile table loads within its bounds, keeps what is sound and draws without reading outside.
TEST(VellixTrueTypeParser, HostileTablesAreBounded) {
  struct Case {
    const char* what;
    std::function<void(FontBuilder&)> make;
    std::function<void(const TPDFTrueTypeParser&)> check;
    bool damaged = true;  // the parser says what it had to cut short
  };
  const auto cmapOf = [](const TPDFTrueTypeParser& p) -> const TPDFTTEncodingRecord& {
    return p.Encoding(p.FindEncoding(3, 1));
  };
  const Case cases[] = {
      {"format 4 segments covering every code many times",
       [](FontBuilder& f) {
         std::vector<Segment> segments(2000, Segment{0, 0xFFFE, 1});
         f.tables["cmap"] = CmapTable({{3, 1, CmapFormat4(segments)}});
       },
       [&](const TPDFTrueTypeParser& p) { EXPECT_EQ(cmapOf(p).codes.size(), TPDFTrueTypeParser::kMaxCmapEntries16); }},
      {"format 4 range offsets pointing outside the glyph array",
       [](FontBuilder& f) {
         f.tables["cmap"] = CmapTable({{3, 1, CmapFormat4({{0x41, 0x5A, 0, 0x7FFE}}, {1, 2})}});
       },
       [&](const TPDFTrueTypeParser& p) {
         ASSERT_EQ(cmapOf(p).codes.size(), 26u);
         for (uint16_t g : cmapOf(p).glyphs) EXPECT_EQ(g, 0);
       },
       false},
      {"format 12 with a huge group count",
       [](FontBuilder& f) {
         std::string t;
         U16(t, 12);
         U16(t, 0);
         U32(t, 0xFFFFFFF0);
         U32(t, 0);
         U32(t, 0xFFFFFFFF);
         U32(t, 0x20);
         U32(t, 0x7E);
         U32(t, 1);
         f.tables["cmap"] = CmapTable({{3, 1, t}});
       },
       [&](const TPDFTrueTypeParser& p) {
         ASSERT_GE(cmapOf(p).codes.size(), 0x5Fu);
         EXPECT_EQ(cmapOf(p).codes[0], 0x20u);
         EXPECT_EQ(cmapOf(p).glyphs[0x41 - 0x20], 0x22);
         EXPECT_LE(cmapOf(p).codes.size(), TPDFTrueTypeParser::kMaxCmapEntries32);
       }},
      {"format 12 groups spanning all code points many times",
       [](FontBuilder& f) {
         std::string groups;
         for (int i = 0; i < 300; ++i) {
           U32(groups, 0);
           U32(groups, 0xFFFFFFFF);
           U32(groups, 0);
           U32(groups, 0);
           U32(groups, 0x10FFFF);
           U32(groups, 0);
         }
         std::string t;
         U16(t, 12);
         U16(t, 0);
         U32(t, static_cast<uint32_t>(16 + groups.size()));
         U32(t, 0);
         U32(t, 600);
         f.tables["cmap"] = CmapTable({{3, 1, t + groups}});
       },
       [&](const TPDFTrueTypeParser& p) { EXPECT_LE(cmapOf(p).codes.size(), TPDFTrueTypeParser::kMaxCmapEntries32); }},
      {"cmap subtable count past the table",
       [](FontBuilder& f) {
         std::string t;
         U16(t, 0);
         U16(t, 0xFFFF);
         f.tables["cmap"] = t;
       },
       [&](const TPDFTrueTypeParser& p) { EXPECT_EQ(p.EncodingCount(), 0); }},
      {"loca offsets past the glyph table and out of order",
       [](FontBuilder& f) {
         std::string loca;
         for (uint32_t v : {0u, 0xFFFFFFF0u, 0x7FFFFFFFu, 12u, 0u}) U32(loca, v);
         f.tables["loca"] = loca;
         f.glyphs = {Square(), Square(), Square(), Square()};
       },
       [&](const TPDFTrueTypeParser& p) {
         ASSERT_EQ(p.GlyphCount(), 4);
         EXPECT_EQ(p.Glyph(0).points.size(), 4u);
         for (int g = 1; g < 4; ++g) EXPECT_TRUE(p.Glyph(g).points.empty()) << g;
       }},
      {"a glyph claiming 65,536 points in a few bytes",
       [](FontBuilder& f) {
         std::string g;
         U16(g, 1);
         for (int i = 0; i < 4; ++i) U16(g, 0);
         U16(g, 0xFFFF);
         U16(g, 0);
         U8(g, 0x01 | 0x08 | 0x10 | 0x20);
         U8(g, 0xFF);
         f.glyphs = std::vector<std::string>(300, g);
       },
       [&](const TPDFTrueTypeParser& p) {
         EXPECT_EQ(p.GlyphCount(), 300);
         size_t total = 0;
         for (int i = 0; i < p.GlyphCount(); ++i) total += p.Glyph(i).points.size();
         EXPECT_LE(total, TPDFTrueTypeParser::kMaxTotalPoints);
       }},
      {"contour count past the glyph data",
       [](FontBuilder& f) {
         std::string g;
         U16(g, 0x7FFF);
         for (int i = 0; i < 4; ++i) U16(g, 0);
         f.glyphs = {g};
       },
       [&](const TPDFTrueTypeParser& p) { EXPECT_TRUE(p.Glyph(0).endPoints.empty()); }},
      {"zero units per em", [](FontBuilder& f) { f.unitsPerEm = 0; },
       [&](const TPDFTrueTypeParser& p) { EXPECT_EQ(p.GetAdvance(0), 500 * 1000 / 2048); }},
      {"post strings cut off",
       [](FontBuilder& f) {
         std::string post = PostFormat2({300}, {});
         U8(post, 200);
         post += "abc";
         f.tables["post"] = post;
       },
       [&](const TPDFTrueTypeParser& p) { EXPECT_EQ(p.GlyphName(0), ""); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FontBuilder font;
    font.glyphs = {Square()};
    font.advances = {500};
    c.make(font);
    TPDFTrueTypeParser parser;
    parser.LoadFromString(font.Build());
    c.check(parser);
    if (c.damaged) {
      EXPECT_FALSE(parser.Problems().empty());
    }
    for (int g = 0; g < std::min(parser.GlyphCount(), 8); ++g) {
      TPDFGenericShape shape;
      RecordGlyph(parser, g, kIdentityMatrix, shape);
    }
  }
}

TEST(VellixTrueTypeParser, DamagedFontsNeverReadOutside) {
  FontBuilder font;
  font.glyphs = {Square(), CompositeGlyph({{0, 5, 5}}), Square()};
  font.advances = {500, 600};
  font.tables["cmap"] = CmapTable({{3, 1, CmapFormat4({{0x41, 0x43, -0x40}})}, {1, 0, std::string(262, '\1')}});
  font.tables["post"] = PostFormat2({0, 300, 36}, {"x"});
  const std::string data = font.Build();
  // Every cut, and many single-byte changes: the parser stays inside the data (ASan watches).
  for (size_t size = 0; size < data.size(); ++size) {
    TPDFTrueTypeParser parser;
    parser.LoadFromString(std::string_view(data).substr(0, size));
  }
  std::mt19937 random(3);
  for (int round = 0; round < 3000; ++round) {
    std::string damaged = data;
    for (int k = 0; k < 3; ++k) damaged[random() % damaged.size()] = static_cast<char>(random());
    TPDFTrueTypeParser parser;
    parser.LoadFromString(damaged);
    TPDFGenericShape shape;
    for (int g = 0; g < parser.GlyphCount(); ++g) RecordGlyph(parser, g, kIdentityMatrix, shape);
  }
}
