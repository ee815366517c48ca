// The shrinking scaler of page images, judged by what any correct filter must keep: a plain colour
// stays exactly that colour, and the two halves of a two-colour image keep their colours away from
// the seam, whatever the sizes (halving steps, odd sizes, enlarging, one-pixel sides).
#include <gtest/gtest.h>

#include "platform/graphics/bitmap.h"
#include "production/PageScaler.h"

using platform::Bitmap;
using platform::PixelFormat;

namespace {

constexpr uint32_t kRed = 0xFFC01020, kBlue = 0xFF2040E0;

Bitmap TwoColours(int w, int h) {
  Bitmap image(w, h, PixelFormat::Bgr24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.SetPixel(x, y, x < w / 2 ? kRed : kBlue);
  return image;
}

}  // namespace

TEST(PageScaler, KeepsPlainColoursAndTheHalvesOfAnImage) {
  struct Case {
    int sw, sh, tw, th;
  };
  const Case cases[] = {{1700, 2200, 1236, 1600}, {1236, 1600, 618, 800}, {618, 800, 155, 200}, {1701, 2199, 7, 9},
                        {40, 30, 100, 75},        {64, 64, 64, 64},       {1, 50, 1, 10},       {50, 1, 5, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " -> " + std::to_string(c.tw) + "x" +
                 std::to_string(c.th));
    Bitmap plain(c.sw, c.sh, PixelFormat::Bgr24);
    plain.Fill(kBlue);
    const Bitmap scaled = ScalePageImage(plain, c.tw, c.th);
    ASSERT_EQ(scaled.Width(), c.tw);
    ASSERT_EQ(scaled.Height(), c.th);
    EXPECT_EQ(scaled.Format(), PixelFormat::Bgr24);
    int off = 0;
    for (int y = 0; y < c.th; ++y)
      for (int x = 0; x < c.tw; ++x) off += scaled.GetPixel(x, y) != kBlue;
    EXPECT_EQ(off, 0);

    if (c.sw < 4 || c.tw < 4) continue;
    const Bitmap halves = ScalePageImage(TwoColours(c.sw, c.sh), c.tw, c.th);
    for (int y = 0; y < c.th; ++y) {
      EXPECT_EQ(halves.GetPixel(0, y), kRed) << y;
      EXPECT_EQ(halves.GetPixel(c.tw / 4 - 1 < 0 ? 0 : c.tw / 4 - 1, y), kRed) << y;
      EXPECT_EQ(halves.GetPixel(c.tw - 1, y), kBlue) << y;
      EXPECT_EQ(halves.GetPixel(c.tw - c.tw / 4, y), kBlue) << y;
    }
  }
}

// A run over many pages scales into the same images again: what they held before (another size, another
// format, other pixels) must not show through.
TEST(PageScaler, ScalingIntoAReusedImageGivesTheSameResult) {
  const Bitmap source = TwoColours(170, 220);
  Bitmap reused(300, 300, PixelFormat::Argb32);
  reused.Fill(0xFF00FF00);
  for (const auto& [w, h] :
       {std::pair{124, 160}, std::pair{85, 110}, std::pair{170, 220}, std::pair{40, 52}, std::pair{124, 160}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    ScalePageImageInto(source, w, h, reused);
    EXPECT_TRUE(reused == ScalePageImage(source, w, h));
    EXPECT_EQ(reused.Format(), PixelFormat::Bgr24);
  }
  EXPECT_THROW(ScalePageImageInto(reused, 10, 10, reused), platform::ImageError);
}
