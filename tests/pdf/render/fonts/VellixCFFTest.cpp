// CFF font data: DICT operands and operators as dictionary text, the glyph scale, charsets, encodings
// and the CID-keyed structures (FDSelect, FDArray and their subroutines). The URW base-35 OpenType
// fonts are judged by what fontTools' ttx reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>

#include "CFFTestSupport.h"
#include "FontTestSupport.h"
#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/VellixStructure.h"
#include "pdf/render/fonts/VellixByteReader.h"
#include "pdf/render/fonts/VellixFontConst.h"
#include "pdf/render/fonts/VellixType1.h"
#include "test_env.h"

using namespace fonttest;

namespace {

const char* kOtfDir = "/usr/share/fonts/opentype/urw-base35/";

std::unique_ptr<TPDFType1Decoder> LoadBytes(std::string_view data, int32_t* result = nullptr) {
  auto decoder = std::make_unique<TPDFType1Decoder>();
  TVellixByteReader reader(data);
  const int32_t r = decoder->LoadCFF(reader);
  if (result) *result = r;
  return decoder;
}

}  // namespace

TEST(VellixCFF, DictOperandsAndOperatorsBecomeDictionaryText) {
  const std::vector<std::string> strings{"MyFont (Bold)"};
  struct Case {
    std::string dict;
    int kind;
    std::string text;
  } cases[] = {
      {"\x1c\xff\x38" + Op(13), 0, "<< /UniqueID -200 >>"},
      {std::string("\x8b\xf7\x00\xfb\x00", 5) + Op(5), 0, "<< /FontBBox [ 0 108 -108 ] >>"},
      {Real("1M3") + "\x8b\x8b" + Real("1E3") + "\x8b\x8b" + Op(1207), 0, "<< /FontMatrix [ 0.001 0 0 1000 0 0 ] >>"},
      {Real("-2.25") + Op(1202), 0, "<< /italicAngle -2.25 >>"},
      {Int(391) + Op(1238) + Int(2) + Op(4) + Int(999) + Op(0), 0,
       "<< /FontName (MyFont \\(Bold\\)) /Weight (exclam) /version () >>"},
      {Int(391) + Int(392) + Int(0) + Op(1230), 0, "<< /ROS [391 392 0] >>"},
      {Int(30) + Int(1234) + Op(18), 0, "<< /Private [ 1234 30 ] >>"},
      // Operands of an operator outside the table do not join the next entry; reserved bytes are skipped.
      {Int(7) + Op(1239) + "\x16\xff" + Int(5) + Op(14), 0, "<< /XUID [ 5 ] >>"},
      {Op(13), 0, "<< >>"},
      {Int(-10) + "\x8b" + Op(6) + Int(3) + Op(19) + Real("0.039625") + Op(1209), 1,
       "<< /BlueValues [ -10 0 ] /Subrs 3 /BlueScale 0.039625 >>"},
      {Int(3) + Op(19), 0, "<< >>"},  // a Private operator in a Top DICT
  };
  for (const Case& c : cases) EXPECT_EQ(CFFDictToText(c.dict, c.kind, strings), c.text);
  EXPECT_EQ(CFFString(0, strings), ".notdef");
  EXPECT_EQ(CFFString(390, strings), "Semibold");
  EXPECT_EQ(CFFString(391, strings), "MyFont (Bold)");
  EXPECT_EQ(CFFString(392, strings), "");
  EXPECT_EQ(CFFString(-1, strings), "");
}

TEST(VellixCFF, FontMatrixGivesTheGlyphScale) {
  struct Case {
    std::string matrix;
    double scale;
  } cases[] = {
      {"", 1.0},
      {Real("0.001") + "\x8b\x8b" + Real("0.001") + "\x8b\x8b", 1.0},
      {Real("1M3") + "\x8b\x8b" + Real("1M3") + "\x8b\x8b", 1.0},  // 1E-3: the exponent counts
      {Real("0.0005") + "\x8b\x8b" + Real("0.0005") + "\x8b\x8b", 0.5},
      {Real("4.8828125M4") + "\x8b\x8b" + Real("4.8828125M4") + "\x8b\x8b", 0.48828125},
      {std::string("\x8b\x8b\x8b\x8b\x8b\x8b"), 1.0},  // 0: ignored
  };
  for (const Case& c : cases) {
    CFFBuilder b;
    b.fontMatrix = c.matrix;
    auto d = LoadBytes(b.Build());
    // The store keeps numbers to its decimals, so 1/2048 comes back to about six digits.
    EXPECT_NEAR(d->GetWidthScale(), c.scale, 1e-6);
    EXPECT_EQ(d->FontKind(), 2);
  }
}

TEST(VellixCFF, CharsetsNameTheGlyphsInOrder) {
  std::string format0(1, '\0');
  for (uint32_t sid : {34u, 391u, 3u}) U16(format0, sid);
  std::string format1 = "\x01";
  U16(format1, 66);
  U8(format1, 1);
  U16(format1, 5);
  U8(format1, 200);  // runs past the last glyph
  std::string format2 = "\x02";
  U16(format2, 100);
  U16(format2, 2);
  struct Case {
    std::string charset;
    std::vector<std::string> names;
  } cases[] = {
      {"", {".notdef", "space", "exclam", "quotedbl"}},
      {format0, {".notdef", "A", "Extra", "quotedbl"}},
      {format1, {".notdef", "a", "b", "dollar"}},
      {format2, {".notdef", "yen", "florin", "section"}},
  };
  for (const Case& c : cases) {
    CFFBuilder b;
    b.charset = c.charset;
    b.strings = {"Extra"};
    auto d = LoadBytes(b.Build());
    EXPECT_EQ(d->GlyphNames(), c.names);
    EXPECT_EQ(d->CharStrings(), (std::vector<std::string>{c.charset.empty() ? "" : "cs0", "cs1", "cs2", "cs3"}));
    EXPECT_EQ(d->GetCharString(c.names[2]), "cs2");
    // Not CID-keyed: GID:n is no CID:n, so it is glyph n, as a CID font that holds this program draws it.
    EXPECT_EQ(d->GetCharString("GID:2"), "cs2");
    EXPECT_EQ(d->GlobalSubrs(), (std::vector<std::string>{"g0"}));
  }
  // The Expert charsets by their own tables.
  CFFBuilder expert;
  expert.predefinedCharset = 1;
  EXPECT_EQ(LoadBytes(expert.Build())->GlyphNames(),
            (std::vector<std::string>{".notdef", "space", "exclamsmall", "Hungarumlautsmall"}));
  expert.predefinedCharset = 2;
  EXPECT_EQ(LoadBytes(expert.Build())->GlyphNames(),
            (std::vector<std::string>{".notdef", "space", "dollaroldstyle", "dollarsuperior"}));
}

TEST(VellixCFF, EncodingsGiveTheCodesTheirGlyphs) {
  std::string format0 = std::string("\x00\x03", 2) + "\x41\x42\x20";
  std::string format1 = std::string("\x01\x02\x61\x00\xfe\x05", 6);  // a; then 254, 255, past 255
  std::string supplement = std::string("\x80\x01", 2) + "\x41" + std::string("\x01\x42", 2);
  U16(supplement, 34);  // code 0x42 also names "A"
  struct Case {
    std::string encoding;
    std::map<int, std::string> names;
  } cases[] = {
      {format0, {{0x41, "space"}, {0x42, "exclam"}, {0x20, "quotedbl"}, {0x43, ".notdef"}}},
      {format1, {{0x61, "space"}, {254, "exclam"}, {255, "quotedbl"}, {0x41, ".notdef"}}},
      {supplement, {{0x41, "space"}, {0x42, "A"}, {0x43, ".notdef"}}},
  };
  for (const Case& c : cases) {
    CFFBuilder b;
    b.encoding = c.encoding;
    auto d = LoadBytes(b.Build());
    for (const auto& [code, name] : c.names) EXPECT_EQ(d->Encoding()[static_cast<size_t>(code)], name) << code;
  }
  // No Encoding: the standard one.
  auto standard = LoadBytes(CFFBuilder().Build());
  TGlyphNames names;
  EncodingGlyphNames(kStandardEncoding, names);
  EXPECT_EQ(standard->Encoding(), names);
  // Encoding 1 (Expert) leaves the names as they were.
  CFFBuilder expert;
  expert.predefinedEncoding = 1;
  EXPECT_EQ(LoadBytes(expert.Build())->Encoding(), TPDFCharsetNames{});
}

TEST(VellixCFF, CIDKeyedFontsMapTheirCIDsToTheirGlyphs) {
  CFFBuilder b;
  b.cid = true;
  b.charStrings = {"g0", "g1", "g2", "g3", "g4"};
  std::string charset(1, '\0');
  for (uint32_t cid : {5u, 17u, 300u, 301u}) U16(charset, cid);
  b.charset = charset;
  std::string fdSelect = "\x03";
  U16(fdSelect, 2);
  U16(fdSelect, 0);
  U8(fdSelect, 0);
  U16(fdSelect, 2);
  U8(fdSelect, 1);
  U16(fdSelect, 5);  // sentinel
  b.fdSelect = fdSelect;
  b.fdSubrs = {{"fd0-s0"}, {"fd1-s0", "fd1-s1"}};
  b.strings = {"Adobe", "Identity"};
  auto d = LoadBytes(b.Build());
  EXPECT_TRUE(d->CIDKeyed());
  EXPECT_EQ(d->GlyphNames(), (std::vector<std::string>{"CID:0", "CID:5", "CID:17", "CID:300", "CID:301"}));
  EXPECT_EQ(d->FDSelect(), (TFDSelect{0, 0, 1, 1, 1}));
  ASSERT_EQ(d->FontDictSubrs().size(), 2u);
  EXPECT_EQ(d->FontDictSubrs()[1], (std::vector<std::string>{"fd1-s0", "fd1-s1"}));
  struct Case {
    std::string name, charString;
    int fd;
  } cases[] = {{"CID:17", "g2", 1}, {"CID:5", "g1", 0}, {"CID:301", "g4", 1},
               {"GID:3", "g3", 1},  {"CID:2", "", -1},  {"GID:9", "", -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(d->GetCharString(c.name), c.charString) << c.name;
    EXPECT_EQ(d->CurrentFD(), c.fd) << c.name;
  }
  // Only the Font DICTs that one FDSelect byte can reach are read.
  CFFBuilder many = b;
  many.fdSubrs.assign(300, {"s"});
  EXPECT_EQ(LoadBytes(many.Build())->FontDictSubrs().size(), 256u);
  // FDSelect format 0, one byte per glyph.
  b.fdSelect = std::string("\x00\x01\x00\x01\x01\x00", 6);
  EXPECT_EQ(LoadBytes(b.Build())->FDSelect(), (TFDSelect{1, 0, 1, 1, 0}));
}

TEST(VellixCFF, PrivateSubrsAndOpenTypeWrapping) {
  CFFBuilder b;
  b.localSubrs = {"s0", "s1"};
  const std::string cff = b.Build();
  EXPECT_EQ(LoadBytes(cff)->LocalSubrs(), b.localSubrs);
  // The same data as the 'CFF ' table of an OpenType file, and an OpenType file without one.
  FontBuilder otf;
  otf.glyphs = {SimpleGlyph({0}, {{0, 0, true}})};
  otf.advances = {500};
  otf.tables["CFF "] = cff;
  std::string wrapped = otf.Build();
  wrapped.replace(0, 4, "OTTO");
  int32_t result = -1;
  auto d = LoadBytes(wrapped, &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(d->LocalSubrs(), b.localSubrs);
  EXPECT_EQ(d->GlyphNames().size(), 4u);
  FontBuilder plain;
  plain.glyphs = otf.glyphs;
  plain.advances = otf.advances;
  std::string noCff = plain.Build();
  noCff.replace(0, 4, "OTTO");
  LoadBytes(noCff, &result);
  EXPECT_EQ(result, 0);
  // Data after a prefix: offsets count from where the CFF data starts.
  TPDFType1Decoder decoder;
  const std::string prefixed = "junk" + cff;
  TVellixByteReader reader(prefixed);
  reader.Seek(4);
  EXPECT_EQ(decoder.LoadCFF(reader), 1);
  EXPECT_EQ(decoder.LocalSubrs(), b.localSubrs);
}

TEST(VellixCFF, CFFStreamsAreDecodedFirst) {
  TPDFStructure store;
  TPDFStream* stream = store.NewStream(CFFBuilder().Build(), true);
  TPDFType1Decoder decoder;
  EXPECT_EQ(decoder.LoadCFFStream(stream), 1);
  EXPECT_EQ(decoder.GlyphNames().size(), 4u);
}

TEST(VellixCFF, UrwOpenTypeFontsGiveTheCharsetsAndEncodingsOfTtx) {
  testenv::TempDir dir;
  std::vector<std::filesystem::path> fonts;
  for (const auto& entry : std::filesystem::directory_iterator(kOtfDir))
    if (entry.path().extension() == ".otf") fonts.push_back(entry.path());
  ASSERT_EQ(fonts.size(), 35u);
  std::string command = "/usr/bin/python3 -m fontTools.ttx -q -t GlyphOrder -t CFF -d '" + dir.path().string() + "'";
  for (const auto& f : fonts) command += " '" + f.string() + "'";
  ASSERT_EQ(testenv::RunCommand(command), 0);
  const std::regex glyphId(R"re(<GlyphID id="(\d+)" name="([^"]*)"/>)re");
  const std::regex mapEntry(R"re(<map code="0x([0-9a-f]+)" name="([^"]*)"/>)re");
  TGlyphNames standard;
  EncodingGlyphNames(kStandardEncoding, standard);
  for (const auto& font : fonts) {
    const std::string xml =
        testenv::ReadFile(dir.path() / std::filesystem::path(font).filename().replace_extension(".ttx"));
    std::vector<std::string> order;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), glyphId); it != std::sregex_iterator(); ++it)
      order.push_back((*it)[2]);
    TGlyphNames encoding;
    if (xml.find("<Encoding name=\"StandardEncoding\"/>") != std::string::npos) {
      encoding = standard;
    } else {
      encoding.fill(".notdef");
      for (auto it = std::sregex_iterator(xml.begin(), xml.end(), mapEntry); it != std::sregex_iterator(); ++it)
        encoding[std::stoul((*it)[1], nullptr, 16)] = (*it)[2];
    }
    int32_t result = 0;
    auto d = LoadBytes(testenv::ReadFile(font), &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(d->GlyphNames(), order) << font.filename();
    EXPECT_EQ(d->Encoding(), encoding) << font.filename();
    EXPECT_DOUBLE_EQ(d->GetWidthScale(), 1.0) << font.filename();
    EXPECT_EQ(d->CharStrings().size(), order.size()) << font.filename();
  }
}

TEST(VellixCFF, TruncatedAndDamagedFontsFailCleanly) {
  CFFBuilder cid;
  cid.cid = true;
  cid.charset = std::string("\x02\x00\x05\x00\x03", 5);
  cid.fdSelect = std::string("\x03\x00\x01\x00\x00\x00\x00\x04", 8);
  cid.fdSubrs = {{"a"}};
  CFFBuilder expert;
  expert.localSubrs = {"x"};
  const std::string otf = testenv::ReadFile(std::string(kOtfDir) + "NimbusSans-Regular.otf");
  for (const std::string& whole : {cid.Build(), expert.Build(), otf.substr(0, 60000)}) {
    const size_t step = whole.size() > 5000 ? 997 : 1;
    for (size_t cut = 0; cut < whole.size(); cut += step) {
      auto d = LoadBytes(std::string_view(whole).substr(0, cut));
      for (const std::string& name : d->GlyphNames()) d->DrawGlyph(nullptr, kIdentityMatrix, name, 0, 0);
    }
    // Bytes of the header, the INDEXes and the DICTs changed in turn to 0xFF: offsets and counts run wild.
    for (size_t at = 0; at < std::min<size_t>(whole.size(), 400); at += step == 1 ? 1 : 7) {
      std::string damaged = whole;
      damaged[at] = '\xff';
      LoadBytes(damaged);
    }
  }
}
