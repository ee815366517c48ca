// The built-in CMaps against the Adobe CMap files they are made from, and the code walks.
#include "pdf/render/fonts/VellixCMap.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>

#include "FontTestSupport.h"
#include "pdf/render/fonts/EmbeddedCMap.h"
#include "pdf/render/fonts/VellixByteReader.h"

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// code -> CID from the cidrange and cidchar lines of a CMap file.
std::map<uint32_t, uint32_t> CidsOf(const std::string& path) {
  std::map<uint32_t, uint32_t> cids;
  std::string text;
  const std::string file = ReadText(path);
  for (size_t at = 0; (at = file.find("begincidrange", at)) != std::string::npos;) {
    const size_t end = file.find("endcidrange", at);
    text += file.substr(at, end - at);
    at = end;
  }
  const std::regex range(R"(<([0-9a-fA-F]+)>\s*<([0-9a-fA-F]+)>\s+(\d+))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), range); it != std::sregex_iterator(); ++it) {
    const uint32_t lo = std::stoul((*it)[1], nullptr, 16), hi = std::stoul((*it)[2], nullptr, 16);
    const uint32_t cid = std::stoul((*it)[3]);
    for (uint32_t c = lo; c <= hi; ++c) cids[c] = cid + (c - lo);
  }
  return cids;
}

// CID -> UTF-16 text from the bfchar lines of the Adobe-Japan1 to Unicode map.
std::map<uint32_t, std::u16string> UnicodeOf(const std::string& path) {
  std::map<uint32_t, std::u16string> texts;
  const std::string text = ReadText(path);
  const std::regex single(R"(\n<([0-9a-fA-F]{4})>[ \t]+<([0-9a-fA-F]+)>[ \t]*(?=\r?\n))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), single); it != std::sregex_iterator(); ++it) {
    const std::string hex = (*it)[2];
    std::u16string value;
    for (size_t i = 0; i + 4 <= hex.size(); i += 4)
      value.push_back(static_cast<char16_t>(std::stoul(hex.substr(i, 4), nullptr, 16)));
    texts[std::stoul((*it)[1], nullptr, 16)] = value;
  }
  return texts;
}

template <typename Map>
std::vector<std::pair<typename Map::key_type, typename Map::mapped_type>> Sample(const Map& map, size_t count,
                                                                                 uint32_t seed) {
  std::vector<std::pair<typename Map::key_type, typename Map::mapped_type>> all(map.begin(), map.end());
  std::mt19937 random(seed);
  std::shuffle(all.begin(), all.end(), random);
  all.resize(std::min(count, all.size()));
  return all;
}

}  // namespace

TEST(VellixCMap, SampledShiftJISCodesGiveTheCIDsOfTheCMapFiles) {
  const struct {
    const char* file;
    int32_t resource;
  } maps[] = {{"90ms-RKSJ-H", 11103}, {"90msp-RKSJ-H", 11102}};
  for (const auto& m : maps) {
    const auto expected = CidsOf(std::string(fonttest::kCMapDir) + m.file);
    ASSERT_GT(expected.size(), 7000u) << m.file;
    const TVellixCMap& map = BuiltinCMap(m.resource);
    for (const auto& [code, cid] : Sample(expected, 1000, 7)) {
      const int32_t length = code > 0xFF ? 2 : 1;
      EXPECT_EQ(map.GetValue(0, code), cid) << m.file << " code " << std::hex << code;
      EXPECT_TRUE(map.Contains(length, code));
      EXPECT_FALSE(map.Contains(3 - length, code));
    }
  }
}

TEST(VellixCMap, SampledCIDsGiveTheUnicodeTextOfTheCMapFile) {
  const auto expected = UnicodeOf(std::string(fonttest::kCMapDir) + "Adobe-Japan1-UCS2");
  ASSERT_GT(expected.size(), 10000u);
  const TVellixCMap& map = BuiltinCMap(11101);
  for (const auto& [cid, text] : Sample(expected, 1000, 11)) EXPECT_EQ(map.GetUnicode(2, cid), text) << "CID " << cid;
  EXPECT_EQ(map.GetUnicode(2, 0), u"\uFFFD");
}

TEST(VellixCMap, DecodesCodesAndTextsOfTheBuiltInCMaps) {
  struct Case {
    const char* cmap;
    std::string bytes;
    TVellixCodeList codes;
    std::u16string text;  // of all codes in order, with an Adobe-Japan1 system
  };
  const Case cases[] = {
      {"Identity-H", "\x01\x02\x03", {0x0102}, u"\u0102"},
      {"Identity-V", std::string("\x00\x41\x00\x42", 4), {0x41, 0x42}, u"\u3000\u3000"},
      {"90ms-RKSJ-H", "\x41\x82\xA0", {0x41, 0x82A0}, u"A\u3042"},
      {"90msp-RKSJ-H", "\x41\x82\xA0", {0x41, 0x82A0}, u"A\u3042"},
      // An undecodable pair is skipped two bytes at a time.
      {"90ms-RKSJ-H", "\x85\x40\x41", {}, u""},
  };
  for (const Case& c : cases) {
    TVellixCodeList codes;
    ASSERT_TRUE(CMapDecodeCodes(c.cmap, "Adobe-Japan1-6", c.bytes, codes)) << c.cmap;
    EXPECT_EQ(codes, c.codes) << c.cmap;
    if (std::string(c.cmap).find("RKSJ") != std::string::npos) {
      std::u16string text;
      for (uint32_t code : codes) text += CMapCodeToUnicode(c.cmap, "Adobe-Japan1-6", code);
      EXPECT_EQ(text, c.text) << c.cmap;
    }
  }
  // Identity with Adobe-Japan1: the code is the CID (CID 34 is "A").
  EXPECT_EQ(CMapCodeToUnicode("Identity-H", "Adobe-Japan1-2", 34), u"A");
  EXPECT_EQ(CMapCodeToUnicode("Identity-H", "Adobe-Identity-0", 0x263A), u"\u263A");
  // The other collections have their tables too (CID 34 is "A" in each); an unknown one has none.
  EXPECT_EQ(CMapCodeToUnicode("Identity-H", "Adobe-GB1-5", 34), u"A");
  EXPECT_EQ(CMapCodeToUnicode("Identity-H", "Adobe-CNS1-7", 34), u"A");
  EXPECT_EQ(CMapCodeToUnicode("Identity-H", "Adobe-Korea1-2", 34), u"A");
  EXPECT_EQ(CMapCodeToUnicode("Identity-H", "Adobe-GB1-5", 4559), u"\u4E2D");  // 中
  EXPECT_EQ(CMapCodeToUnicode("Identity-H", "Adobe-Tibet1-0", 34), u"");
  EXPECT_EQ(CMapCodeToUnicode("UniJIS-UCS2-H", "Adobe-Japan1-6", 34), u"");
  TVellixCodeList untouched{7};
  EXPECT_FALSE(CMapDecodeCodes("UniJIS-UCS2-H", "Adobe-Japan1-6", "AB", untouched));
  EXPECT_EQ(untouched, TVellixCodeList{7});
}

TEST(VellixCMap, TheRKSJMapsDifferOnlyInTheirSingleByteCIDs) {
  const TVellixCMap& proportional = BuiltinCMap(11102);
  const TVellixCMap& halfWidth = BuiltinCMap(11103);
  EXPECT_EQ(proportional.GetValue(1, 0x20), 1u);
  EXPECT_EQ(halfWidth.GetValue(1, 0x20), 231u);
  EXPECT_EQ(halfWidth.GetValue(1, 0x41), 264u);
  EXPECT_EQ(halfWidth.GetValue(2, 0x82A0), 843u);
  EXPECT_EQ(proportional.GetValue(2, 0x82A0), 843u);
  ASSERT_EQ(halfWidth.Sections().size(), 2u);
  EXPECT_EQ(halfWidth.Sections()[0]->Count(), 159);
  EXPECT_EQ(halfWidth.Sections()[1]->Count(), 7724);
}

TEST(VellixCMap, SectionsThatBreakABoundStayEmpty) {
  using fonttest::U8;
  const auto le32 = [](std::string& s, int32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
  };
  struct Case {
    int32_t length, width, count;
    bool loads;
  };
  const Case cases[] = {{2, 2, 2, true},   {5, 2, 2, false},  {2, 65, 2, false},  {2, 2, 65536, false},
                        {-1, 2, 2, false}, {2, 2, -5, false}, {2, 2, 1000, false} /* data ends early */};
  for (const Case& c : cases) {
    std::string data;
    le32(data, 1);
    le32(data, c.length);
    le32(data, c.width);
    le32(data, c.count);
    // Two keys 0x10, 0x12 and their values.
    data += std::string("\x10\x00\x02\x00", 4) + std::string("\x00\x41\x00\x42", 4);
    TVellixCMap map;
    map.LoadFromString(data);
    ASSERT_EQ(map.Sections().size(), 1u);
    EXPECT_EQ(map.Sections()[0]->Count(), c.loads ? 2 : 0) << c.length << " " << c.width << " " << c.count;
    if (c.loads) {
      EXPECT_EQ(map.GetUnicode(2, 0x12), u"B");
    }
  }
  // A huge section count over little data ends with the data.
  std::string data;
  le32(data, 0x7FFFFFFF);
  TVellixCMap map;
  map.LoadFromString(data);
  EXPECT_TRUE(map.Sections().empty());
}

// ---- encoding CMaps a document brings as a stream ----

namespace {

const char* kMixedCMap =
    "%!PS-Adobe-3.0 Resource-CMap\n/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
    "/CMapName /Mixed-V def /WMode 1 def (a string with <41> in it) pop\n"
    "2 begincodespacerange <00> <80> <8140> <9FFC> endcodespacerange\n"
    "2 begincidrange <20> <7E> 1 <8140> <817E> 633 endcidrange\n"
    "2 begincidchar <41> 500 <8150> 900 endcidchar\n"
    "1 beginnotdefrange <00> <1F> 7 endnotdefrange\n"
    "endcmap CMapName currentdict /CMap defineresource pop end end\n";

}  // namespace

TEST(EmbeddedCMap, SplitsByTheCodespaceAndMapsLaterEntriesFirst) {
  TEmbeddedCMap cmap;
  ASSERT_TRUE(cmap.Parse(kMixedCMap));
  EXPECT_TRUE(cmap.Vertical());
  EXPECT_EQ(cmap.Codespace().size(), 2u);
  TVellixCodeList codes;
  // A, a two-byte code, a byte no range holds (0x90 alone is the first byte of a two-byte code), B.
  cmap.Decode(std::string("A\x81\x50\x90\x10\x42", 6), codes);
  EXPECT_EQ(codes, (TVellixCodeList{0x41, 0x8150, 0x90, 0x10, 0x42}));
  EXPECT_EQ(cmap.CID(0x41), 500u);       // the cidchar after the range wins
  EXPECT_EQ(cmap.CID(0x42), 1u + 0x22);  // in the range from <20>
  EXPECT_EQ(cmap.CID(0x8150), 900u);
  EXPECT_EQ(cmap.CID(0x8141), 634u);
  EXPECT_EQ(cmap.CID(0x05), 7u);    // notdef range
  EXPECT_EQ(cmap.CID(0x9F00), 0u);  // nothing maps it
}

TEST(EmbeddedCMap, BuildsOnANamedCMap) {
  TEmbeddedCMap identity;
  ASSERT_TRUE(identity.Parse("/Identity-V usecmap 1 begincidchar <00FF> 6 endcidchar"));
  EXPECT_EQ(identity.UsedName(), "Identity-V");
  ASSERT_TRUE(identity.UseNamed(identity.UsedName()));
  EXPECT_TRUE(identity.Vertical());  // the used CMap's writing mode, the text giving none
  TVellixCodeList codes;
  identity.Decode(std::string("\x01\x02\x00\xFF", 4), codes);
  EXPECT_EQ(codes, (TVellixCodeList{0x0102, 0x00FF}));
  EXPECT_EQ(identity.CID(0x0102), 0x0102u);
  EXPECT_EQ(identity.CID(0x00FF), 6u);

  TEmbeddedCMap shiftJIS;
  ASSERT_TRUE(shiftJIS.Parse("/WMode 0 def /90ms-RKSJ-H usecmap"));
  ASSERT_TRUE(shiftJIS.UseNamed("90ms-RKSJ-H"));
  EXPECT_FALSE(shiftJIS.Vertical());
  shiftJIS.Decode("\x41\x82\xA0", codes);
  EXPECT_EQ(codes, (TVellixCodeList{0x41, 0x82A0}));
  EXPECT_EQ(shiftJIS.CID(0x82A0), 843u);

  // A predefined CMap with the one it uses: GBK-EUC-V builds on GBK-EUC-H and writes down columns.
  TEmbeddedCMap gbk;
  ASSERT_TRUE(gbk.UseNamed("GBK-EUC-V"));
  EXPECT_TRUE(gbk.Vertical());
  EXPECT_EQ(gbk.Collection(), "Adobe-GB1");
  gbk.Decode("\x41\xD6\xD0\xA1\xA2", codes);
  EXPECT_EQ(codes, (TVellixCodeList{0x41, 0xD6D0, 0xA1A2}));
  EXPECT_EQ(gbk.CID(0xD6D0), 4559u);  // 中, from GBK-EUC-H
  EXPECT_EQ(gbk.CID(0xA1A2), 575u);   // the vertical form of the ideographic comma, GBK-EUC-V's own
  // A stream's own entries stay above the predefined CMap it uses.
  TEmbeddedCMap own;
  ASSERT_TRUE(own.Parse("1 begincidchar <D6D0> 7 endcidchar"));
  ASSERT_TRUE(own.UseNamed("GBK-EUC-H"));
  EXPECT_EQ(own.CID(0xD6D0), 7u);
  EXPECT_EQ(own.CID(0xCEC4), 3795u);  // 文, the predefined CMap's

  TEmbeddedCMap unknown;
  EXPECT_FALSE(unknown.UseNamed("Unknown-UCS2-H"));
}

TEST(EmbeddedCMap, HostileTextStaysBounded) {
  TEmbeddedCMap nothing;
  EXPECT_FALSE(nothing.Parse("this is no CMap <zz> 1 2 3 begincidrange <01> <0102> 5 <09> <01> 3 endcidrange"));
  EXPECT_TRUE(nothing.CIDRanges().empty());  // lengths that differ, a range running backwards
  // More entries than a CMap may hold: the rest are dropped.
  std::string many = "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
  for (size_t block = 0; block < TEmbeddedCMap::kMaxEntries / 100 + 2; ++block) {
    many += "100 begincidchar\n";
    for (int k = 0; k < 100; ++k) many += "<0041> 5\n";
    many += "endcidchar\n";
  }
  TEmbeddedCMap full;
  ASSERT_TRUE(full.Parse(many));
  EXPECT_EQ(full.CIDRanges().size() + full.Codespace().size(), TEmbeddedCMap::kMaxEntries);
  // An unterminated hex string and an eight-byte code end the text without harm.
  TEmbeddedCMap cut;
  cut.Parse("1 begincodespacerange <00> <FF> endcodespacerange 1 begincidchar <0102030405060708> 1 <41");
  EXPECT_EQ(cut.Codespace().size(), 1u);
  EXPECT_TRUE(cut.CIDRanges().empty());
}
