// Glyphs drawn from kept coverage masks: the same picture as filling the outline (within Cairo's
// sampling and the 32nd of a pixel a glyph's position is rounded to; a quarter for thumbnail-size text), one mask per
// glyph, transformation and position within the pixel, and the byte bound.
#include "pdf/render/graphics/TGlyphMaskCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pdf/render/graphics/TPDFPinxel.h"

namespace {

// An "O"-like glyph with a counter, 12 x 16 pixels, its first point at (x, y).
TPDFGenericShape Ring(double x, double y) {
  TPDFGenericShape s;
  s.MoveTo(x, y);
  s.CurveTo(x + 6.6, y, x + 12, y + 3.6, x + 12, y + 8);
  s.CurveTo(x + 12, y + 12.4, x + 6.6, y + 16, x, y + 16);
  s.CurveTo(x - 6.6, y + 16, x - 12, y + 12.4, x - 12, y + 8);
  s.CurveTo(x - 12, y + 3.6, x - 6.6, y, x, y);
  s.ClosePath();
  s.MoveTo(x, y + 4);
  s.LineTo(x - 6, y + 8);
  s.LineTo(x, y + 12);
  s.LineTo(x + 6, y + 8);
  s.ClosePath();
  return s;
}

// The cache's look-up for a glyph given by its outline alone: its first point stands for its origin,
// as the outline the device builds on demand is anchored.
template <typename Painter>
bool DrawOutline(TGlyphMaskCache& cache, const void* font, std::string_view glyph, const TPDFMatrix& m,
                 const TPDFGenericShape& outline, bool antiAlias, Painter&& draw) {
  TPDFPoint origin{0, 0};
  for (int i = 0; i < outline.Count(); ++i)
    if (const TPDFShapeCommand& c = outline.Command(i); c.kind >= sckMoveTo && c.kind <= sckQuadCurveTo) {
      origin = {c.coords[0], c.coords[1]};
      break;
    }
  return cache.Draw(
      font, glyph, m, origin, antiAlias, [&outline] { return &outline; }, std::forward<Painter>(draw));
}

platform::Bitmap WhitePage() {
  platform::Bitmap page(64, 48, platform::PixelFormat::Bgr24);
  page.Fill(0xFFFFFFFFu);
  return page;
}

// The largest difference of one channel between the pictures.
int MaxDifference(const platform::Bitmap& a, const platform::Bitmap& b) {
  int most = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width() * 3; ++x)
      most = std::max(most, std::abs(int(a.Scanline(y)[x]) - int(b.Scanline(y)[x])));
  return most;
}

const TPDFMatrix kGlyphMatrix{0.012, 0, 0, -0.012, 0, 0};

TEST(TGlyphMaskCache, DrawsWhatFillingTheOutlineDraws) {
  for (const auto& [x, y] : {std::pair{20.0, 10.0}, std::pair{20.25, 10.5}, std::pair{31.6, 17.1}}) {
    SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
    const TPDFGenericShape glyph = Ring(x, y);
    platform::Bitmap filled = WhitePage(), masked = WhitePage();
    {
      TPDFPinxel canvas;
      ASSERT_TRUE(canvas.AttachCanvas(filled, TGDIPlusSettings()));
      canvas.SetFillRule(1);
      canvas.BeginPath();
      ReplayShape(canvas, glyph, kIdentityMatrix);
      canvas.SetFillColor(RGBColor(0, 0, 128));
      canvas.FillPath();
    }
    {
      TPDFPinxel canvas;
      ASSERT_TRUE(canvas.AttachCanvas(masked, TGDIPlusSettings()));
      canvas.SetFillColor(RGBColor(0, 0, 128));
      TGlyphMaskCache cache;
      bool drew = false;
      ASSERT_TRUE(
          DrawOutline(cache, this, "O", kGlyphMatrix, glyph, true,
                      [&](const TCoverageMask& mask, int mx, int my) { drew = canvas.FillMask(mask, mx, my); }));
      EXPECT_TRUE(drew);
    }
    // Cairo finds a pixel's coverage from 15 rows of samples, the mask by exact area: up to a 15th apart.
    // A position rounded to the nearest 32nd moves the edges by at most a 64th of a pixel more.
    const int sampling = 255 / 15 + 1;
    if (x == std::floor(x * 32) / 32 && y == std::floor(y * 32) / 32)
      EXPECT_LE(MaxDifference(filled, masked), sampling);
    else
      EXPECT_LE(MaxDifference(filled, masked), sampling + 255 / 64);
  }
}

TEST(TGlyphMaskCache, KeepsOneMaskPerGlyphMatrixAndPositionInThePixel) {
  TGlyphMaskCache cache;
  auto draw = [&](const void* font, const char* name, const TPDFMatrix& m, double x, double y) {
    int at[2] = {0, 0};
    EXPECT_TRUE(DrawOutline(cache, font, name, m, Ring(x, y), true, [&](const TCoverageMask&, int mx, int my) {
      at[0] = mx;
      at[1] = my;
    }));
    return std::pair{at[0], at[1]};
  };
  const int fontA = 0, fontB = 0;
  const auto first = draw(&fontA, "O", kGlyphMatrix, 20, 10);
  // The same glyph elsewhere on whole pixels reuses the mask, moved by whole pixels.
  const auto moved = draw(&fontA, "O", kGlyphMatrix, 33, 7);
  EXPECT_EQ(cache.Count(), 1u);
  EXPECT_EQ(moved.first - first.first, 13);
  EXPECT_EQ(moved.second - first.second, -3);
  // Within a 64th of a pixel of the same position: still the same mask.
  draw(&fontA, "O", kGlyphMatrix, 40.01, 12.99);
  EXPECT_EQ(cache.Count(), 1u);
  // Another position in the pixel, another glyph, font or matrix: a mask each.
  draw(&fontA, "O", kGlyphMatrix, 20.125, 10);
  draw(&fontA, "Q", kGlyphMatrix, 20, 10);
  draw(&fontB, "O", kGlyphMatrix, 20, 10);
  draw(&fontA, "O", TPDFMatrix{0.012, 0, 0.003, -0.012, 0, 0}, 20, 10);
  EXPECT_EQ(cache.Count(), 5u);
}

TEST(TGlyphMaskCache, GlyphsFoundByTheirOriginAreBuiltOnlyForANewMask) {
  // A glyph whose first outline point stands (3.3, -0.7) pixels from its origin, drawn by origin: the
  // outline is asked for only when a mask is made, and every mask lands where the outline-anchored
  // one does. Fonts, names, matrices, anti-aliasing and positions in the pixel never share a mask.
  TGlyphMaskCache byOrigin, byOutline;
  int built = 0;
  TPDFGenericShape outline;
  auto draw = [&](const void* font, const std::string& name, const TPDFMatrix& m, double ox, double oy, bool aa) {
    int at[2] = {0, 0}, expected[2] = {0, 0};
    const uint8_t* drawn = nullptr;
    const uint8_t* expectedMask = nullptr;
    auto make = [&]() -> const TPDFGenericShape* {
      ++built;
      outline = Ring(ox + 3.3, oy - 0.7);
      return &outline;
    };
    EXPECT_TRUE(byOrigin.Draw(font, name, m, TPDFPoint{ox, oy}, aa, make, [&](const TCoverageMask& mask, int x, int y) {
      drawn = mask.pixels;
      at[0] = x, at[1] = y;
    }));
    EXPECT_TRUE(DrawOutline(byOutline, font, name, m, Ring(ox + 3.3, oy - 0.7), aa,
                            [&](const TCoverageMask& mask, int x, int y) {
                              expectedMask = mask.pixels;
                              expected[0] = x, expected[1] = y;
                            }));
    EXPECT_EQ(at[0], expected[0]);
    EXPECT_EQ(at[1], expected[1]);
    return drawn;
  };
  const int fontA = 0, fontB = 0;
  const uint8_t* first = draw(&fontA, "O", kGlyphMatrix, 20, 10, true);
  EXPECT_EQ(built, 1);
  // Elsewhere on whole pixels and within a 64th of the same phase: no outline, the same mask.
  EXPECT_EQ(draw(&fontA, "O", kGlyphMatrix, 33, 7, true), first);
  EXPECT_EQ(draw(&fontA, "O", kGlyphMatrix, 40.01, 13.01, true), first);
  EXPECT_EQ(built, 1);
  // Each of these is a mask of its own, made from an outline of its own.
  std::vector<const uint8_t*> masks{first};
  masks.push_back(draw(&fontA, "O", kGlyphMatrix, 20.125, 10, true));
  masks.push_back(draw(&fontA, "O", kGlyphMatrix, 20, 10.5, true));
  masks.push_back(draw(&fontA, "Q", kGlyphMatrix, 20, 10, true));
  masks.push_back(draw(&fontA, "O.alt", kGlyphMatrix, 20, 10, true));
  masks.push_back(draw(&fontB, "O", kGlyphMatrix, 20, 10, true));
  masks.push_back(draw(&fontA, "O", TPDFMatrix{0.012, 0, 0.003, -0.012, 0, 0}, 20, 10, true));
  masks.push_back(draw(&fontA, "O", TPDFMatrix{0.012, 0, 0, -0.0121, 0, 0}, 20, 10, true));
  masks.push_back(draw(&fontA, "O", kGlyphMatrix, 20, 10, false));
  EXPECT_EQ(built, 9);
  EXPECT_EQ(byOrigin.Count(), 9u);
  for (size_t i = 0; i < masks.size(); ++i)
    for (size_t j = i + 1; j < masks.size(); ++j) EXPECT_NE(masks[i], masks[j]) << i << " and " << j;
  // Many glyphs: the tables grow and every glyph is still found again without its outline.
  for (int i = 0; i < 300; ++i) draw(&fontA, "g" + std::to_string(i), kGlyphMatrix, 20, 10, true);
  const int afterMany = built;
  for (int i = 0; i < 300; ++i) draw(&fontA, "g" + std::to_string(i), kGlyphMatrix, 50, 30, true);
  EXPECT_EQ(built, afterMany);
}

TEST(TGlyphMaskCache, ThumbnailSizeGlyphsTakeQuarterPixelPositions) {
  // An em of 3 pixels (9-point text at 18 dpi): wherever the glyph falls, at most 16 masks (a 32nd of a
  // pixel would make hundreds here), each drawn at the glyph's own pixel.
  const TPDFMatrix tiny{0.003, 0, 0, -0.003, 0, 0};
  ASSERT_LT(TGlyphMaskCache::EmPixels(tiny), 6);
  TGlyphMaskCache cache;
  for (int i = 0; i < 64; ++i)
    for (int j = 0; j < 8; ++j) {
      const double x = 10 + i * 0.37, y = 5 + j * 0.13;
      int mx = 0;
      TPDFGenericShape dot;
      dot.MoveTo(x, y);
      dot.LineTo(x + 2, y);
      dot.LineTo(x, y + 2);
      dot.ClosePath();
      ASSERT_TRUE(
          DrawOutline(cache, this, "v", tiny, dot, true, [&](const TCoverageMask&, int left, int) { mx = left; }));
      EXPECT_NEAR(mx, std::floor(x) - 1, 1.0);
    }
  EXPECT_LE(cache.Count(), 16u);
  EXPECT_GT(cache.Count(), 4u);
}

TEST(TGlyphMaskCache, LeavesLargeAndBrokenGlyphsToTheCallerAndStaysWithinItsBound) {
  TGlyphMaskCache cache;
  auto never = [](const TCoverageMask&, int, int) { ADD_FAILURE() << "drawn"; };
  TPDFGenericShape large;
  large.MoveTo(0, 0);
  large.LineTo(TGlyphMaskCache::kMaxGlyphSide + 10, 0);
  large.LineTo(0, 20);
  large.ClosePath();
  EXPECT_FALSE(DrawOutline(cache, this, "big", kGlyphMatrix, large, true, never));
  // Under a matrix of an em wider than the bound, upright or turned, even a small outline is left to
  // the caller.
  for (const TPDFMatrix& m : {TPDFMatrix{0.065, 0, 0, -0.065, 0, 0}, TPDFMatrix{0, 0.07, 0.07, 0, 0, 0}}) {
    EXPECT_GT(TGlyphMaskCache::EmPixels(m), TGlyphMaskCache::kMaxEmPixels);
    EXPECT_FALSE(DrawOutline(cache, this, "O", m, Ring(20, 10), true, never));
  }
  TPDFGenericShape broken;
  broken.MoveTo(std::nan(""), 0);
  broken.LineTo(5, 5);
  EXPECT_FALSE(DrawOutline(cache, this, "nan", kGlyphMatrix, broken, true, never));
  // A glyph without an outline (a space) is drawn as nothing.
  EXPECT_TRUE(DrawOutline(cache, this, "space", kGlyphMatrix, TPDFGenericShape(), true, never));

  // Many large glyphs: the oldest masks go, the bytes stay within the bound.
  TPDFGenericShape block;
  block.MoveTo(0, 0);
  block.LineTo(250, 0);
  block.LineTo(250, 250);
  block.LineTo(0, 250);
  block.ClosePath();
  for (int i = 0; i < 700; ++i)
    ASSERT_TRUE(DrawOutline(cache, this, "g" + std::to_string(i), kGlyphMatrix, block, true,
                            [](const TCoverageMask&, int, int) {}));
  EXPECT_LE(cache.Bytes(), TGlyphMaskCache::kMaxBytes);
  EXPECT_LT(cache.Count(), 700u);
}

}  // namespace
