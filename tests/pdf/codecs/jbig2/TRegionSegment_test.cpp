#include "pdf/codecs/jbig2/TRegionSegment.h"

#include <gtest/gtest.h>

#include "jbig2_corpus.h"
#include "jbig2_judge.h"
#include "jbig2_test_encoder.h"
#include "judges.h"
#include "pdf/codecs/jbig2/TJBIG2StreamDecoder.h"
#include "pdf/codecs/jbig2/TSymbolDictionarySegment.h"
#include "pdf/codecs/jbig2/VellixJBIG2.h"
#include "test_env.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::vector<Bytes> Rows(const TVLXJBIG2Decoder& d) {
  std::vector<Bytes> rows;
  for (int y = 0; y < d.height(); ++y) {
    Bytes row;
    d.ReadRow(y, row);
    rows.push_back(row);
  }
  return rows;
}

// A page of the picture's width and the given height holding the picture as one immediate arithmetic
// generic region (template 0, the usual adaptive pixels, no typical prediction) written by the tests'
// encoder at (0, y), whose header claims the given number of rows; then the end of the page.
Bytes RegionPage(const jbig2test::Bitmap& picture, uint32_t pageHeight, int32_t y, uint32_t claimedRows) {
  using namespace jbig2test;
  MQEncoder mq;
  Stats stats(65536, 0);
  EncodeGenericTemplate0(mq, stats, picture);
  Bytes region;
  Put32(region, static_cast<uint32_t>(picture.width));
  Put32(region, claimedRows);
  Put32(region, 0);
  Put32(region, static_cast<uint32_t>(y));
  region.push_back(0);  // OR
  region.push_back(0);  // arithmetic, template 0, no typical prediction
  for (int v : {3, -1, -3, -1, 2, -2, -2, -2}) region.push_back(static_cast<uint8_t>(v));
  const Bytes coded = mq.Finish();
  region.insert(region.end(), coded.begin(), coded.end());
  Bytes stream = Segment(0, 48, {}, PageInformation(static_cast<uint32_t>(picture.width), pageHeight));
  for (const Bytes& part : {Segment(1, 38, {}, region), Segment(2, 49, {}, {})})
    stream.insert(stream.end(), part.begin(), part.end());
  return stream;
}

// A picture of scattered pixels, about one in three set, the same for the same seed.
jbig2test::Bitmap ScatteredPicture(int width, int height, uint32_t seed) {
  jbig2test::Bitmap picture(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      seed = seed * 1103515245u + 12345u;
      picture.Set(x, y, (seed >> 20) % 3 == 0);
    }
  return picture;
}

// A page of the picture's size holding it as that region.
Bytes Template0Page(const jbig2test::Bitmap& picture) {
  const auto height = static_cast<uint32_t>(picture.height);
  return RegionPage(picture, height, 0, height);
}

// An arithmetic generic region (template 0, the usual adaptive pixels, which the decoder reads from
// its sliding windows) written by the tests' encoder decodes to its picture, as jbig2dec does.
TEST(TRegionSegment, ArithmeticGenericRegionOfTheTestEncoder) {
  ASSERT_TRUE(testenv::HaveJudge("jbig2dec")) << "jbig2dec is missing: run scripts/setup";
  using namespace jbig2test;
  Bitmap picture(203, 61);
  uint32_t seed = 99;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      seed = seed * 1103515245u + 12345u;
      // Blocks of marks with noise at their edges, like scanned text.
      const bool mark = (x / 9 + y / 7) % 3 == 0;
      picture.Set(x, y, mark ? (seed >> 20) % 8 != 0 : (seed >> 20) % 50 == 0);
    }
  const Bytes stream = Template0Page(picture);
  bool ok = false;
  EXPECT_EQ(Picture(Decoded(stream, &ok)), Picture(picture));
  EXPECT_TRUE(ok);
  std::string message;
  EXPECT_EQ(Picture(Jbig2decPage(stream, &message)), Picture(picture)) << message;
}

// Template 0 regions of every row end (a whole byte, a part of one, a single pixel) and heights of one
// and two rows, where the rows above lie partly outside the bitmap, decode to their pictures.
TEST(TRegionSegment, ArithmeticGenericRegionsOfEveryRowEnd) {
  using namespace jbig2test;
  for (const auto& [width, height] : std::vector<std::pair<int, int>>{
           {1, 5}, {7, 6}, {8, 6}, {9, 4}, {15, 3}, {16, 7}, {17, 5}, {64, 9}, {71, 2}, {40, 1}}) {
    const Bitmap picture = ScatteredPicture(width, height, static_cast<uint32_t>(width * 31 + height));
    const Bytes stream = Template0Page(picture);
    bool ok = false;
    EXPECT_EQ(Picture(Decoded(stream, &ok)), Picture(picture)) << width << " x " << height;
    EXPECT_TRUE(ok) << width << " x " << height;
  }
}

// An immediate region reaching below the bottom of a page of fixed height shows its rows above the
// bottom as jbig2dec does. Its rows below are never decoded: a region claiming a million rows (more
// pixels than one decode may hold) gives the same page instead of failing.
TEST(TRegionSegment, ImmediateRegionBelowThePageBottom) {
  ASSERT_TRUE(testenv::HaveJudge("jbig2dec")) << "jbig2dec is missing: run scripts/setup";
  using namespace jbig2test;
  const Bitmap picture = ScatteredPicture(64, 60, 7);
  constexpr uint32_t kPageHeight = 20;
  for (int32_t top : {0, 9, 19, 20}) {
    SCOPED_TRACE(top);
    Bitmap expected(picture.width, kPageHeight);
    for (int y = top; y < static_cast<int>(kPageHeight); ++y)
      for (int x = 0; x < picture.width; ++x) expected.Set(x, y, picture.At(x, y - top));
    const Bytes sound = RegionPage(picture, kPageHeight, top, static_cast<uint32_t>(picture.height));
    std::string message;
    EXPECT_EQ(Picture(Jbig2decPage(sound, &message)), Picture(expected)) << message;
    bool ok = false;
    EXPECT_EQ(Picture(Decoded(sound, &ok)), Picture(expected));
    EXPECT_TRUE(ok);
    const Bytes far = RegionPage(picture, kPageHeight, top, 1000000);
    ok = false;
    EXPECT_EQ(Picture(Decoded(far, &ok)), Picture(expected));
    EXPECT_TRUE(ok);
  }
}

// The same generic region with its data length left open: the decoder finds the end marker, takes
// the region's height from the row count behind it and reads the next header after that count.
TEST(TRegionSegment, GenericRegionOfUnknownLength) {
  const std::optional<JBIG2CorpusStream> stream = JBIG2CorpusStreamNamed("bitmap-template1");
  ASSERT_TRUE(testenv::HaveJudge("pdfimages")) << "pdfimages is missing: run scripts/setup";
  ASSERT_TRUE(stream.has_value()) << "the stream is missing from " << testenv::CorpusDir() / "jbig2";
  // Page information (11 + 19 bytes), then the immediate generic region whose data ends with FF AC.
  ASSERT_EQ(stream->data[34], 39);
  ASSERT_EQ(stream->data[stream->data.size() - 2], 0xFF);
  ASSERT_EQ(stream->data.back(), 0xAC);
  TVLXJBIG2Decoder plain;
  ASSERT_TRUE(plain.Decode(stream->data));
  const std::vector<Bytes> expected = Rows(plain);

  for (uint32_t rowCount : {400u, 150u}) {
    SCOPED_TRACE(rowCount);
    Bytes data = stream->data;
    for (int i = 37; i <= 40; ++i) data[static_cast<size_t>(i)] = 0xFF;
    for (int shift = 24; shift >= 0; shift -= 8) data.push_back(static_cast<uint8_t>(rowCount >> shift));
    // An extension segment follows; it is found only if the reader stands right after the count.
    data.insert(data.end(), {0, 0, 0, 2, 62, 0, 1, 0, 0, 0, 1, 0x55});
    TJBIG2StreamDecoder decoder;
    ASSERT_NO_THROW(decoder.DecodeStream(data));
    ASSERT_EQ(decoder.Headers().size(), 3u);
    EXPECT_EQ(decoder.Headers()[2].segmentType, 62);
    TVLXJBIG2Decoder entry;
    ASSERT_TRUE(entry.Decode(data));
    std::vector<Bytes> rows = Rows(entry);
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t y = 0; y < rows.size(); ++y) {
      if (y < rowCount)
        EXPECT_EQ(rows[y], expected[y]) << "row " << y;
      else
        EXPECT_EQ(rows[y], Bytes(rows[y].size(), 0)) << "row " << y;
    }
  }
}

TEST(TRegionSegment, FlagFields) {
  TTextRegionFlags text;
  text.Decode(0x7C00 | (3 << 4) | (1 << 6));
  EXPECT_EQ(text.Value("SB_DS_OFFSET"), -1);
  EXPECT_EQ(text.Value("REF_CORNER"), 3);
  EXPECT_EQ(text.Value("TRANSPOSED"), 1);
  text.Decode(0x3C00);
  EXPECT_EQ(text.Value("SB_DS_OFFSET"), 15);
  TSymbolDictionaryFlags symbols;
  symbols.Decode(0x1000 | 0x0C00 | 0x0200 | 0x0002);
  EXPECT_EQ(symbols.Value("SD_R_TEMPLATE"), 1);
  EXPECT_EQ(symbols.Value("SD_TEMPLATE"), 3);
  EXPECT_EQ(symbols.Value("BITMAP_CC_RETAINED"), 1);
  EXPECT_EQ(symbols.Value("SD_REF_AGG"), 1);
  EXPECT_EQ(symbols.Value("NO_SUCH_FIELD"), 0);
  TRegionFlags region;
  region.Decode(0xFC);
  EXPECT_EQ(region.Value("EXTERNAL_COMBINATION_OPERATOR"), 4);
}

TEST(TRegionSegment, JBIG2CodeLength) {
  const std::pair<uint64_t, int> cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {256, 8}, {257, 9}};
  for (const auto& c : cases) EXPECT_EQ(JBIG2CodeLength(c.first), c.second) << c.first;
}

}  // namespace
