// Scaling and drawing: what each filter must keep, clipping, and alpha composition.
#include <gtest/gtest.h>

#include "platform/graphics/draw.h"
#include "platform/graphics/resample.h"

using namespace platform;

namespace {

// Builds small bitmaps in memory, runs them through the resampling and drawing calls, and reads
// pixels back to compare with values that can be worked out by hand. Colours are written
// 0xAARRGGBB, and 24-bit bitmaps are expected to read back with alpha 255. The tests share only
// two helpers and a constant list of filters, so they can run in any order. Comparisons are exact
// except where averaging or blending rounds.
Bitmap Solid(int w, int h, uint32_t c, PixelFormat f = PixelFormat::Bgr24) {
  Bitmap b(w, h, f);
  b.Fill(c);
  return b;
}

// Compares the four bytes one by one, alpha included, so a small difference in one channel can't
// look like a large one through its place in the packed value.
bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int s : {0, 8, 16, 24})
    if (std::abs(int((a >> s) & 255) - int((b >> s) & 255)) > tolerance) return false;
  return true;
}

const Interpolation kModes[] = {Interpolation::Nearest, Interpolation::Bilinear, Interpolation::Bicubic};

TEST(Resample, SolidColourStaysSolidInEveryMode) {
  const Bitmap source = Solid(37, 23, 0xFF3366CCu);
  // The sizes shrink both axes, enlarge both, and keep the width while collapsing the height to
  // one row. Exact equality holds only if the filter weights add up to one after rounding, even at
  // the edges.
  for (Interpolation mode : kModes)
    for (auto [w, h] : {std::pair{5, 3}, std::pair{100, 71}, std::pair{37, 1}}) {
      const Bitmap out = Resample(source, w, h, mode);
      ASSERT_EQ(out.Width(), w);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ASSERT_EQ(out.GetPixel(x, y), 0xFF3366CCu) << int(mode) << " " << w;
    }
}

TEST(Resample, ShrinkingAveragesEverySourcePixel) {
  // A one-pixel checkerboard halved: a filter that only looked at the nearest pixels would keep it
  // black or white; an area-aware one gives even grey.
  Bitmap board(64, 64, PixelFormat::Bgr24);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) board.SetPixel(x, y, (x + y) & 1 ? 0xFFFFFFFFu : 0xFF000000u);
  // Nearest is left out because it copies single source pixels and could never produce grey.
  for (Interpolation mode : {Interpolation::Bilinear, Interpolation::Bicubic}) {
    // Going from 64 to 16 maps a 4x4 block to one pixel: eight white and eight black average
    // 127.5, hence 0x80 with a small tolerance.
    const Bitmap out = Resample(board, 16, 16, mode);
    // The outermost ring is skipped, since a filter reaching past the image edge there may weigh
    // black and white unequally.
    for (int y = 1; y < 15; ++y)
      for (int x = 1; x < 15; ++x)
        ASSERT_TRUE(Near(out.GetPixel(x, y), 0xFF808080u, 3)) << std::hex << out.GetPixel(x, y);
  }
}

TEST(Resample, NearestEnlargesIntoExactBlocks) {
  Bitmap small(2, 2, PixelFormat::Argb32);
  const uint32_t colours[4] = {0xFFFF0000u, 0xFF00FF00u, 0x800000FFu, 0x00000000u};
  for (int i = 0; i < 4; ++i) small.SetPixel(i % 2, i / 2, colours[i]);
  const Bitmap big = Resample(small, 6, 6, Interpolation::Nearest);
  // Each source pixel becomes a 3x3 block: (4, 1) gives (1 / 3) * 2 + 4 / 3 = 1, the green one.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(big.GetPixel(x, y), colours[(y / 3) * 2 + x / 3]);
}

TEST(Resample, TransparentPixelsDoNotBleedTheirColour) {
  Bitmap image(2, 1, PixelFormat::Argb32);
  image.SetPixel(0, 0, 0xFFFF0000u);  // opaque red
  image.SetPixel(1, 0, 0x0000FF00u);  // fully transparent green
  // Alpha averages to 127.5, but colour has to be weighted by alpha, so green counts for nothing.
  // A plain average would give red and green of about 128 each.
  const uint32_t c = Resample(image, 1, 1, Interpolation::Bilinear).GetPixel(0, 0);
  EXPECT_NEAR(AlphaOf(c), 128, 1);
  EXPECT_EQ(RedOf(c), 255);
  EXPECT_EQ(GreenOf(c), 0);
}

TEST(Resample, RegionMatchesTheSameBlockOfTheWholeImage) {
  Bitmap image(30, 20, PixelFormat::Bgr24);
  // The colour varies with position so that a shifted block shows up; x * y wraps past 255, which
  // adds sharp steps.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) image.SetPixel(x, y, MakeArgb(255, uint8_t(x * 8), uint8_t(y * 12), uint8_t(x * y)));
  for (Interpolation mode : kModes) {
    const Bitmap whole = Resample(image, 75, 50, mode);
    // The block starts at (10, 7) and is 20 by 30, but its sampling positions must come from the
    // full 75 by 50 scale to match exactly.
    const Bitmap part = ResampleRegion(image, 75, 50, 10, 7, 20, 30, mode);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 20; ++x) ASSERT_EQ(part.GetPixel(x, y), whole.GetPixel(x + 10, y + 7));
  }
  // A huge scale clipped to a small block costs only the block.
  EXPECT_EQ(ResampleRegion(image, 2000000, 2000000, 5000, 5000, 8, 8, Interpolation::Bicubic).Width(), 8);
}

TEST(Draw, RectanglePartlyOutsideIsClipped) {
  Bitmap canvas(10, 10, PixelFormat::Argb32);
  DrawImage(canvas, Solid(4, 4, 0xFF0000FFu), {-2, -2, 4, 4}, Interpolation::Bilinear);
  // Of the 40 by 40 target only columns 8 to 9 and rows 7 to 9 lie on the canvas.
  DrawImage(canvas, Solid(4, 4, 0xFF00FF00u), {8, 7, 40, 40}, Interpolation::Bicubic);
  EXPECT_EQ(canvas.GetPixel(0, 0), 0xFF0000FFu);
  EXPECT_EQ(canvas.GetPixel(1, 1), 0xFF0000FFu);
  EXPECT_EQ(canvas.GetPixel(2, 2), 0u);
  EXPECT_EQ(canvas.GetPixel(9, 9), 0xFF00FF00u);
  EXPECT_EQ(canvas.GetPixel(7, 9), 0u);
  // An explicit clip rectangle limits drawing further.
  Bitmap clipped(10, 10, PixelFormat::Argb32);
  DrawImage(clipped, Solid(1, 1, 0xFFFFFFFFu), {0, 0, 10, 10}, Interpolation::Nearest, PixelRect{2, 3, 4, 5});
  int covered = 0;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) covered += clipped.GetPixel(x, y) != 0;
  // The clip is 4 wide and 5 high, so 20 pixels are covered; unclipped, the stretched pixel would
  // fill all 100.
  EXPECT_EQ(covered, 20);
  EXPECT_EQ(clipped.GetPixel(2, 3), 0xFFFFFFFFu);
}

TEST(Draw, SourceOverComposition) {
  Bitmap canvas = Solid(2, 1, 0xFFFFFFFFu, PixelFormat::Argb32);
  canvas.SetPixel(1, 0, 0u);  // transparent
  CompositeOver(canvas, Solid(2, 1, 0x80FF0000u, PixelFormat::Argb32), 0, 0);
  // Alpha 0x80 leaves 127/255 of the white: green and blue become 127 (0x7F), while red and alpha
  // stay 255.
  EXPECT_TRUE(Near(canvas.GetPixel(0, 0), 0xFFFF7F7Fu, 1)) << std::hex << canvas.GetPixel(0, 0);
  EXPECT_EQ(canvas.GetPixel(1, 0), 0x80FF0000u);  // onto transparent: the source as it is
  Bitmap opaque = Solid(1, 1, 0xFF000000u);       // a 24-bit canvas counts as opaque
  BlendPixel(opaque, 0, 0, 0x80FFFFFFu);
  EXPECT_TRUE(Near(opaque.GetPixel(0, 0), 0xFF808080u, 1));
}

TEST(Draw, AffineTransformRotatesAndClips) {
  Bitmap source(2, 1, PixelFormat::Bgr24);
  source.SetPixel(0, 0, 0xFFFF0000u);
  source.SetPixel(1, 0, 0xFF0000FFu);
  Bitmap canvas(3, 3, PixelFormat::Argb32);
  // A quarter turn: (x, y) -> (1 - y, x).
  DrawImageTransformed(canvas, source, Affine{0, 1, -1, 0, 1, 0}, Interpolation::Nearest);
  // The turned image is one pixel wide and two high, so the red pixel stays at (0, 0), the blue
  // one lands below it, and the neighbours remain untouched.
  EXPECT_EQ(canvas.GetPixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(canvas.GetPixel(0, 1), 0xFF0000FFu);
  EXPECT_EQ(canvas.GetPixel(1, 0), 0u);
  EXPECT_EQ(canvas.GetPixel(0, 2), 0u);
  // Scaled up by 10 and moved far left: only the visible part is drawn.
  Bitmap wide(3, 3, PixelFormat::Argb32);
  DrawImageTransformed(wide, source, Affine{10, 0, 0, 10, -14, -3}, Interpolation::Bilinear);
  // The centre of this pixel maps back to x = (1.5 + 14) / 10 = 1.55, past the blue pixel's centre
  // at 1.5, so bilinear filtering mixes in no red.
  EXPECT_EQ(wide.GetPixel(1, 1), 0xFF0000FFu);
  // An all-zero matrix has no inverse to lead from canvas points back to the source.
  DrawImageTransformed(wide, source, Affine{0, 0, 0, 0, 0, 0}, Interpolation::Bilinear);  // degenerate: nothing
}

}  // namespace
