#include "pdf/codecs/jbig2/TJBIG2Bitmap.h"

#include <gtest/gtest.h>

#include <random>

#include "jbig2_corpus.h"
#include "judges.h"
#include "pdf/codecs/jbig2/TMMRDecoder.h"
#include "pdf/codecs/jbig2/TStreamReader.h"
#include "test_env.h"

namespace {

TJBIG2Bitmap* Make(TJBIG2BitmapFactory& factory, int w, int h, const std::vector<int>& pixels) {
  TJBIG2Bitmap* b = factory.NewBitmap(w, h, nullptr, nullptr, nullptr);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b->SetPixelAt(x, y, pixels.empty() ? 0 : pixels[static_cast<size_t>(y * w + x)]);
  return b;
}

TEST(TJBIG2Bitmap, ComposeOperators) {
  struct Case {
    int op;
    int results[4];  // target 0/source 0, 0/1, 1/0, 1/1
  };
  const Case cases[] = {{0, {0, 1, 1, 1}}, {1, {0, 0, 0, 1}}, {2, {0, 1, 1, 0}},
                        {3, {1, 0, 0, 1}}, {4, {0, 1, 0, 1}}, {5, {0, 0, 1, 1}}};
  for (const Case& c : cases) {
    TJBIG2BitmapFactory factory;
    TJBIG2Bitmap* target = Make(factory, 4, 1, {0, 0, 1, 1});
    TJBIG2Bitmap* source = Make(factory, 4, 1, {0, 1, 0, 1});
    target->Compose(*source, 0, 0, c.op);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(target->PixelAt(i, 0), c.results[i]) << "operator " << c.op << " pixel " << i;
  }
}

TEST(TJBIG2Bitmap, ComposeDropsWhatFallsOutside) {
  TJBIG2BitmapFactory factory;
  TJBIG2Bitmap* target = Make(factory, 5, 5, {});
  std::vector<int> ones(100, 1);
  TJBIG2Bitmap* source = Make(factory, 10, 10, ones);
  target->Compose(*source, -3, -2, 0);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(target->PixelAt(x, y), 1);
  TJBIG2Bitmap* small = Make(factory, 5, 5, {});
  small->Compose(*source, 3, 4, 4);
  EXPECT_EQ(small->PixelAt(2, 4), 0);
  EXPECT_EQ(small->PixelAt(3, 4), 1);
  EXPECT_EQ(small->PixelAt(3, 3), 0);
  small->Compose(*source, -1000000000LL, 4000000000LL, 0);  // far away: nothing
}

// Compose works a byte at a time: at every bit offset, also negative ones and past either edge, and
// with a source whose padding bits are set (filled with 1), it must give what the operator gives pixel
// by pixel. Every other round draws only some columns of the source (ComposeArea, as a halftone region
// draws one pattern of its dictionary), whose neighbours must stay out.
TEST(TJBIG2Bitmap, ComposeAgreesWithThePixelRuleAtEveryOffset) {
  std::mt19937 random(7);
  TJBIG2BitmapFactory factory;
  for (int op = 0; op <= 4; ++op)
    for (int round = 0; round < 40; ++round) {
      const int tw = 1 + static_cast<int>(random() % 40), th = 1 + static_cast<int>(random() % 6);
      const int sw = 1 + static_cast<int>(random() % 30), sh = 1 + static_cast<int>(random() % 6);
      std::vector<int> t(static_cast<size_t>(tw * th)), s(static_cast<size_t>(sw * sh));
      for (int& v : t) v = static_cast<int>(random() & 1);
      for (int& v : s) v = static_cast<int>(random() & 1);
      TJBIG2Bitmap* target = Make(factory, tw, th, t);
      TJBIG2Bitmap* source = factory.NewBitmap(sw, sh, nullptr, nullptr, nullptr);
      source->Fill(1);
      for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) source->SetPixelAt(x, y, s[static_cast<size_t>(y * sw + x)]);
      const int x0 = static_cast<int>(random() % 60) - 30, y0 = static_cast<int>(random() % 10) - 5;
      int ax = 0, aw = sw;  // the columns drawn
      if (round % 2) {
        ax = static_cast<int>(random() % static_cast<unsigned>(sw));
        aw = 1 + static_cast<int>(random() % static_cast<unsigned>(sw - ax));
        target->ComposeArea(*source, ax, aw, x0, y0, op);
      } else {
        target->Compose(*source, x0, y0, op);
      }
      for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) {
          const int d = t[static_cast<size_t>(y * tw + x)];
          const bool inside = x - x0 >= 0 && x - x0 < aw && y - y0 >= 0 && y - y0 < sh;
          const int v = inside ? s[static_cast<size_t>((y - y0) * sw + (x - x0 + ax))] : 0;
          const int expected = !inside   ? d
                               : op == 0 ? d | v
                               : op == 1 ? d & v
                               : op == 2 ? d ^ v
                               : op == 3 ? 1 - (d ^ v)
                                         : v;
          ASSERT_EQ(target->PixelAt(x, y), expected) << "operator " << op << " at " << x0 << "," << y0 << " columns "
                                                     << ax << "+" << aw << " pixel " << x << "," << y;
        }
      factory.Release(target);
      factory.Release(source);
    }
}

TEST(TJBIG2Bitmap, SliceGrowAndRows) {
  TJBIG2BitmapFactory factory;
  TJBIG2Bitmap* b = Make(factory, 3, 2, {1, 0, 1, 0, 1, 0});
  TJBIG2Bitmap* slice = b->Slice(1, 1, 2, 3);
  EXPECT_EQ(slice->CopyRow(0), (std::vector<uint8_t>{1, 0, 0}));
  EXPECT_EQ(slice->CopyRow(1), (std::vector<uint8_t>{0, 0, 0}));
  b->GrowHeight(4, 1);
  EXPECT_EQ(b->Height(), 4);
  EXPECT_EQ(b->CopyRow(3), (std::vector<uint8_t>{1, 1, 1}));
  b->GrowHeight(1, 0);  // never shrinks
  EXPECT_EQ(b->Height(), 4);
  b->CopyRowFrom(0, -1);
  EXPECT_EQ(b->CopyRow(0), (std::vector<uint8_t>{0, 0, 0}));
  EXPECT_EQ(b->CopyRow(9), (std::vector<uint8_t>{0, 0, 0}));
}

TEST(TJBIG2Bitmap, SizesBeyondTheBoundAreRefused) {
  TJBIG2BitmapFactory factory;
  EXPECT_ANY_THROW(factory.NewBitmap(1LL << 20, 1LL << 20, nullptr, nullptr, nullptr));
  EXPECT_ANY_THROW(factory.NewBitmap(-1, 5, nullptr, nullptr, nullptr));
  // The pixels of one decode are bounded too: many bitmaps that each fit still run out.
  EXPECT_ANY_THROW({
    for (int i = 0; i < 100; ++i) factory.NewBitmap(4096, 4096, nullptr, nullptr, nullptr);
  });
}

TEST(TJBIG2Bitmap, ReleasedBitmapsGiveTheirPixelsBack) {
  TJBIG2BitmapFactory factory;
  for (int i = 0; i < 100; ++i) {
    TJBIG2TemporaryBitmap plane(factory.NewBitmap(2048, 2048, nullptr, nullptr, nullptr));
    plane->GrowHeight(2049, 1);
  }
  EXPECT_EQ(factory.PixelsInUse(), 0);
  TJBIG2Bitmap* kept = factory.NewBitmap(8, 8, nullptr, nullptr, nullptr);
  factory.Release(kept);
  factory.Release(kept);  // a second release of the same bitmap changes nothing
  factory.Release(nullptr);
  EXPECT_EQ(factory.PixelsInUse(), 0);
}

// MMR-coded bitmaps are T.6 (Group 4) coded rows: ImageMagick's Group 4 coder is the judge.
TEST(TJBIG2Bitmap, MmrDecodingMatchesAGroup4Encoder) {
  ASSERT_TRUE(testenv::HaveJudge("convert")) << "convert is missing: run scripts/setup";
  const int w = 2700, h = 40;
  std::mt19937 rng(7);
  std::vector<uint8_t> pixels(static_cast<size_t>(w * h), 0);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = &pixels[static_cast<size_t>(y * w)];
    if (y == 1) std::fill(row, row + w, 1);  // all black
    if (y == 2)
      for (int x = 0; x < w; x += 2) row[x] = 1;    // every other pixel
    if (y == 3) std::fill(row + 2600, row + w, 1);  // a white run of 2600 first
    if (y >= 5) {
      // Runs of every size, short ones most often; some rows repeat the one above.
      if (y % 7 == 0) {
        std::copy(row - w, row, row);
        continue;
      }
      int x = 0, colour = 0;
      while (x < w) {
        int run = static_cast<int>(rng() % (rng() % 4 == 0 ? 400 : 12));
        for (int i = 0; i < run && x < w; ++i, ++x) row[x] = static_cast<uint8_t>(colour);
        colour ^= 1;
      }
    }
  }
  testenv::TempDir temp;
  std::string pbm = "P4\n" + std::to_string(w) + " " + std::to_string(h) + "\n";
  const int stride = (w + 7) / 8;
  std::string data(static_cast<size_t>(stride * h), '\0');
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (pixels[static_cast<size_t>(y * w + x)])
        data[static_cast<size_t>(y * stride + x / 8)] |= static_cast<char>(0x80 >> (x % 8));
  testenv::WriteFile(temp / "in.pbm", pbm + data);
  auto result = testenv::RunJudge({"convert", (temp / "in.pbm").string(), "group4:" + (temp / "out.g4").string()});
  ASSERT_EQ(result.exitCode, 0) << result.Output();
  std::vector<uint8_t> coded = ReadBytes(temp / "out.g4");
  ASSERT_FALSE(coded.empty());

  // Twice: with the data length known, and ended by the end-of-block code.
  for (long long length : {static_cast<long long>(coded.size()), -1LL}) {
    TStreamReader reader(coded);
    TMMRDecoder mmr(reader);
    TJBIG2BitmapFactory factory;
    TJBIG2Bitmap* bitmap = factory.NewBitmap(w, h, &mmr, nullptr, nullptr);
    const int at[4] = {0, 0, 0, 0};
    bitmap->DecodeGeneric(true, 0, false, false, nullptr, at, at, length);
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) wrong += bitmap->PixelAt(x, y) != pixels[static_cast<size_t>(y * w + x)];
    EXPECT_EQ(wrong, 0) << "length " << length;
  }
}

TEST(TJBIG2Bitmap, DamagedMmrDataEndsTheBitmap) {
  // Garbage, and data cut short: decoding ends, rows not reached stay white.
  for (std::vector<uint8_t> coded :
       {std::vector<uint8_t>{0x00, 0x00, 0x00}, std::vector<uint8_t>{0x27, 0xFF}, std::vector<uint8_t>{}}) {
    TStreamReader reader(coded);
    TMMRDecoder mmr(reader);
    TJBIG2BitmapFactory factory;
    TJBIG2Bitmap* bitmap = factory.NewBitmap(100, 50, &mmr, nullptr, nullptr);
    const int at[4] = {0, 0, 0, 0};
    bitmap->DecodeGeneric(true, 0, false, false, nullptr, at, at, static_cast<long long>(coded.size()));
    EXPECT_EQ(reader.Position(), coded.size());
  }
}

}  // namespace
