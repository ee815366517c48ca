// The image filter chain on streams made here: which filters run, which one is left to a codec, and
// how parameters line up with the filters.
#include <gtest/gtest.h>

#include <string>

#include "../render_test_objects.h"
#include "pdf/core/objects/VellixFlate.h"
#include "pdf/render/image/VellixImageDecoder.h"

namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += char(v);
  return s;
}

// A minimal LZW coder (9-bit codes only, which short inputs never outgrow), to make LZW data.
std::string LzwOfLiterals(const std::string& data) {
  std::string out;
  uint32_t buffer = 0;
  int bits = 0;
  auto put = [&](uint32_t code) {
    buffer = (buffer << 9) | code;
    bits += 9;
    while (bits >= 8) {
      out += char((buffer >> (bits - 8)) & 0xFF);
      bits -= 8;
    }
  };
  put(256);
  for (unsigned char c : data) put(c);
  put(257);
  if (bits > 0) out += char((buffer << (8 - bits)) & 0xFF);
  return out;
}

struct ChainCase {
  const char* name;
  std::string filter;
  std::string parms;
  std::string data;
  std::string expected;
  std::string finalStep;
};

std::vector<ChainCase> ChainCases() {
  // Rows of one byte under the PNG "Up" predictor (filter byte 2): 5, then 5 + 1, then 6 + 1.
  const std::string upRows = Bytes({2, 5, 2, 1, 2, 1});
  return {
      {"RunLength", "/RunLengthDecode", "", Bytes({0x02, 0x41, 0x42, 0x43, 0xFE, 0x44, 0x80, 0x45}), "ABCDDD", ""},
      {"SingleName", "/ASCIIHexDecode", "", "41 42>", "AB", ""},
      {"OneItemArray", "[/ASCIIHexDecode]", "", "41 42>", "AB", ""},
      {"ASCII85", "/A85", "", "9jqo^~>", "Man ", ""},
      {"FlateThenJpeg", "[/FlateDecode /DCTDecode]", "", FlateCompressStr("jpeg bytes"), "jpeg bytes", "DCTDecode"},
      // One dictionary for two filters belongs to the first; the second gets none.
      {"ShortParmsPadded", "[/FlateDecode /RunLengthDecode]", "[<< /Predictor 12 /Columns 1 >>]",
       FlateCompressStr(Bytes({0, 2, 0, 0x41, 0, 0x42, 0, 0x43, 0, 0x80})), "ABC", ""},
      {"UnknownFilterIgnored", "[/Crypt /NoSuchFilter /ASCIIHexDecode]", "", "4142>", "AB", ""},
      {"LzwWithPngPredictor", "/LZWDecode", "<< /Predictor 12 /Columns 1 >>", LzwOfLiterals(upRows), Bytes({5, 6, 7}),
       ""},
      {"LzwWithTiffPredictor", "/LZWDecode", "<< /Predictor 2 /Columns 3 >>", LzwOfLiterals(Bytes({5, 1, 1})),
       Bytes({5, 6, 7}), ""},
      {"JbigLast", "[/ASCIIHexDecode /JBIG2Decode]", "[null << /JBIG2Globals 5 0 R >>]", "0102>", Bytes({1, 2}),
       "JBIG2Decode"},
  };
}

class ImageFilterChain : public ::testing::TestWithParam<ChainCase> {};

TEST_P(ImageFilterChain, GivesTheBytes) {
  const ChainCase& c = GetParam();
  rendertest::Objects objects;
  objects.Add(5, "<< >>");
  TPDFObject* filter = objects.Parse(c.filter);
  TPDFObject* parms = c.parms.empty() ? nullptr : objects.Parse(c.parms);
  const TImageFilterResult result = RunImageFilterChain(filter, parms, c.data, {}, 1 << 20);
  EXPECT_TRUE(result.error.empty()) << result.error;
  EXPECT_EQ(result.data, c.expected);
  EXPECT_EQ(result.finalStep, c.finalStep);
  if (c.finalStep == "JBIG2Decode") {
    ASSERT_NE(result.globals, nullptr);
    EXPECT_EQ(result.globals->GetNumber(), 5);
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, ImageFilterChain, ::testing::ValuesIn(ChainCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImageFilterChainLimits, OutputPastTheLimitFailsTheImage) {
  rendertest::Objects objects;
  const std::string bomb = FlateCompressStr(std::string(1 << 20, '\0'));
  const TImageFilterResult result = RunImageFilterChain(objects.Parse("/FlateDecode"), nullptr, bomb, {}, 4096);
  EXPECT_FALSE(result.error.empty());
  EXPECT_TRUE(result.data.empty());
}

}  // namespace
