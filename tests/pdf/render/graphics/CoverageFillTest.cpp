// Glyph masks painted straight into the page's pixels: the same bytes as Cairo's own mask painting,
// on both 32-bit layouts, through whole-pixel clips, at the page's edges, and through the canvas.
#include "pdf/render/graphics/CoverageFill.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pdf/render/graphics/CairoImage.h"
#include "pdf/render/graphics/PinxelClip.h"
#include "pdf/render/graphics/TPDFPinxel.h"

namespace {

constexpr int kWidth = 40, kHeight = 30;

// A page of varied colours; on ARGB32 partly translucent (premultiplied), on RGB24 with a random fourth byte.
CairoSurface Page(cairo_format_t format, std::mt19937& random) {
  CairoSurface page(cairo_image_surface_create(format, kWidth, kHeight));
  unsigned char* data = cairo_image_surface_get_data(page.get());
  const int stride = cairo_image_surface_get_stride(page.get());
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint32_t a = random() % 4 == 0 ? random() & 0xFF : 0xFF;
      if (format == CAIRO_FORMAT_RGB24) a = 0xFF;
      auto channel = [&] { return (random() & 0xFF) * a / 255; };
      const uint32_t p = a << 24 | channel() << 16 | channel() << 8 | channel();
      std::memcpy(data + y * stride + x * 4, &p, 4);
    }
  cairo_surface_mark_dirty(page.get());
  return page;
}

// A coverage mask with empty, full and partial pixels.
CairoSurface Coverage(int width, int height, std::mt19937& random) {
  CairoSurface mask(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
  unsigned char* data = cairo_image_surface_get_data(mask.get());
  const int stride = cairo_image_surface_get_stride(mask.get());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int kind = int(random() % 3);
      data[y * stride + x] = kind == 0 ? 0 : kind == 1 ? 0xFF : uint8_t(random() & 0xFF);
    }
  cairo_surface_mark_dirty(mask.get());
  return mask;
}

// The mask's bytes as the canvas takes them.
TCoverageMask MaskOf(const CairoSurface& mask) {
  return {cairo_image_surface_get_data(mask.get()), cairo_image_surface_get_width(mask.get()),
          cairo_image_surface_get_height(mask.get()), cairo_image_surface_get_stride(mask.get())};
}

uint32_t PixelAt(cairo_surface_t* surface, int x, int y) {
  uint32_t p = 0;
  std::memcpy(&p, cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface) + x * 4, 4);
  return p;
}

// A white page for the canvas to draw on, in the bitmap's own memory.
platform::Bitmap WhitePage() {
  platform::Bitmap page(kWidth, kHeight, platform::PixelFormat::Argb32);
  page.Fill(0xFFFFFFFFu);
  return page;
}

// Pixels compared on their colour channels (and alpha on ARGB32: RGB24's fourth byte means nothing).
std::string FirstDifference(cairo_surface_t* a, cairo_surface_t* b) {
  const uint32_t keep = cairo_image_surface_get_format(a) == CAIRO_FORMAT_RGB24 ? 0x00FFFFFF : 0xFFFFFFFF;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t p = PixelAt(a, x, y), q = PixelAt(b, x, y);
      if ((p & keep) != (q & keep))
        return "pixel " + std::to_string(x) + ", " + std::to_string(y) + ": " + std::to_string(p & keep) + " vs " +
               std::to_string(q & keep);
    }
  return "";
}

TEST(CoverageFill, WritesWhatCairoWritesForAnOpaqueColourThroughAMask) {
  std::mt19937 random(7);
  for (cairo_format_t format : {CAIRO_FORMAT_ARGB32, CAIRO_FORMAT_RGB24})
    for (int round = 0; round < 40; ++round) {
      SCOPED_TRACE(std::to_string(format) + " round " + std::to_string(round));
      CairoSurface ours = Page(format, random);
      CairoSurface cairos(cairo_image_surface_create(format, kWidth, kHeight));
      {
        CairoContext copy(cairo_create(cairos.get()));
        cairo_set_operator(copy.get(), CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(copy.get(), ours.get(), 0, 0);
        cairo_paint(copy.get());
      }
      const int w = 1 + int(random() % 14), h = 1 + int(random() % 14);
      // Also partly off the page on every side.
      const int x = int(random() % (kWidth + 10)) - 8, y = int(random() % (kHeight + 10)) - 8;
      CairoSurface mask = Coverage(w, h, random);
      const uint32_t colour = 0xFF000000u | (random() & 0xFFFFFF);
      // None, one or two whole-pixel clip rectangles that do not overlap.
      std::vector<TCoverageRect> clip;
      const int clips = round % 3;
      if (clips == 0) clip.push_back({0, 0, kWidth, kHeight});
      if (clips >= 1) clip.push_back({2, 3, 20, 25});
      if (clips == 2) clip.push_back({22, 0, 37, 14});

      CairoContext cr(cairo_create(cairos.get()));
      for (const TCoverageRect& r : clip) cairo_rectangle(cr.get(), r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
      cairo_clip(cr.get());
      cairo_set_source_rgb(cr.get(), ((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                           (colour & 0xFF) / 255.0);
      cairo_mask_surface(cr.get(), mask.get(), x, y);
      cairo_surface_flush(cairos.get());

      cairo_surface_flush(ours.get());
      const TCoverageTarget target{cairo_image_surface_get_data(ours.get()), cairo_image_surface_get_stride(ours.get()),
                                   kWidth, kHeight};
      const TCoverageRect changed = FillCoverage(target, cairo_image_surface_get_data(mask.get()),
                                                 cairo_image_surface_get_stride(mask.get()), w, h, x, y, colour, clip);
      cairo_surface_mark_dirty(ours.get());
      EXPECT_EQ(FirstDifference(ours.get(), cairos.get()), "");
      // What changed lies within the mask and the page.
      if (changed.x1 > changed.x0) {
        EXPECT_GE(changed.x0, std::max(x, 0));
        EXPECT_GE(changed.y0, std::max(y, 0));
        EXPECT_LE(changed.x1, std::min(x + w, kWidth));
        EXPECT_LE(changed.y1, std::min(y + h, kHeight));
      }
    }
}

void ClipToRectangle(TPDFPinxel& canvas, double x0, double y0, double x1, double y1) {
  canvas.BeginPath();
  canvas.MoveTo(x0, y0);
  canvas.LineTo(x1, y0);
  canvas.LineTo(x1, y1);
  canvas.LineTo(x0, y1);
  canvas.ClosePath();
  canvas.Clip(1);
  canvas.EndPath();
}

TEST(CoverageFill, CanvasMasksComeOutAsCairoPaintsThemUnderAWholePixelClip) {
  // The canvas paints masks itself under a whole-pixel clip (the clip's rectangles taken from Cairo, the
  // page in the bitmap's own memory): as Cairo would paint them.
  std::mt19937 random(11);
  {
    platform::Bitmap page = WhitePage();
    CairoSurface mask = Coverage(12, 9, random);
    {
      TPDFPinxel canvas;
      ASSERT_TRUE(canvas.AttachCanvas(page, TGDIPlusSettings()));
      ClipToRectangle(canvas, 4, 2, 30, 20);
      EXPECT_TRUE(canvas.ClipIsRegion());
      canvas.SetFillColor(RGBColor(200, 30, 90));
      for (const auto& [x, y] : {std::pair{-3, -2}, std::pair{10, 6}, std::pair{25, 16}})
        EXPECT_TRUE(canvas.FillMask(MaskOf(mask), x, y));
    }
    CairoSurface expected(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight));
    {
      CairoContext cr(cairo_create(expected.get()));
      cairo_set_source_rgb(cr.get(), 1, 1, 1);
      cairo_paint(cr.get());
      cairo_rectangle(cr.get(), 4, 2, 26, 18);
      cairo_clip(cr.get());
      cairo_set_source_rgb(cr.get(), 200 / 255.0, 30 / 255.0, 90 / 255.0);
      for (const auto& [x, y] : {std::pair{-3, -2}, std::pair{10, 6}, std::pair{25, 16}})
        cairo_mask_surface(cr.get(), mask.get(), x, y);
    }
    cairo_surface_flush(expected.get());
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const uint32_t want = PixelAt(expected.get(), x, y);
        const uint32_t got = page.GetPixel(x, y);
        ASSERT_EQ(got & 0xFFFFFF, want & 0xFFFFFF) << "pixel " << x << ", " << y;
      }
  }
}

TEST(CoverageFill, ClipsOfRectanglesTellTheWholePixelsInsideThem) {
  // Each case: the clip paths (x, y pairs; each path closed) and the whole pixels inside all of them.
  struct Case {
    const char* what;
    std::vector<std::vector<double>> paths;
    bool rectangles;
    TCoverageRect inside;
  };
  const std::vector<Case> cases = {
      {"one rectangle at fractions", {{2.5, 3.2, 20.7, 3.2, 20.7, 9.9, 2.5, 9.9}}, true, {3, 4, 20, 9}},
      {"the other way round, closed by a line",
       {{20.7, 9.9, 20.7, 3.2, 2.5, 3.2, 2.5, 9.9, 20.7, 9.9}},
       true,
       {3, 4, 20, 9}},
      {"two rectangles intersected",
       {{0, 0, 10.5, 0, 10.5, 10.5, 0, 10.5}, {4.2, 2, 30, 2, 30, 8, 4.2, 8}},
       true,
       {5, 2, 10, 8}},
      {"a rectangle narrower than a pixel", {{2.2, 2, 2.8, 2, 2.8, 9, 2.2, 9}}, true, {3, 2, 3, 9}},
      {"a turned square", {{5, 0, 10, 5, 5, 10, 0, 5}}, false, {}},
      {"a triangle", {{0, 0, 10, 0, 10, 10}}, false, {}},
      {"a rectangle after a triangle", {{1, 1, 9, 1, 9, 9, 1, 9}, {0, 0, 10, 0, 0, 10}}, false, {}},
      {"an L of six corners", {{0, 0, 10, 0, 10, 5, 5, 5, 5, 10, 0, 10}}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_A8, 40, 30));
    CairoContext cr(cairo_create(surface.get()));
    PinxelClip clip;
    for (const std::vector<double>& path : c.paths) {
      cairo_move_to(cr.get(), path[0], path[1]);
      for (size_t i = 2; i + 1 < path.size(); i += 2) cairo_line_to(cr.get(), path[i], path[i + 1]);
      cairo_close_path(cr.get());
      clip.Intersect(cr.get());
    }
    TCoverageRect inside{-1, -1, -1, -1};
    ASSERT_EQ(clip.InnerPixels(inside.x0, inside.y0, inside.x1, inside.y1), c.rectangles);
    if (!c.rectangles) continue;
    EXPECT_EQ(inside.x0, c.inside.x0);
    EXPECT_EQ(inside.y0, c.inside.y0);
    EXPECT_EQ(inside.x1, c.inside.x1);
    EXPECT_EQ(inside.y1, c.inside.y1);
  }
}

TEST(CoverageFill, CanvasDrawsMasksUnderAClipAtFractionsOnlyWhereTheClipLeavesThemWhole) {
  std::mt19937 random(5);
  platform::Bitmap page = WhitePage();
  CairoSurface mask = Coverage(6, 5, random);
  TPDFPinxel canvas;
  ASSERT_TRUE(canvas.AttachCanvas(page, TGDIPlusSettings()));
  ClipToRectangle(canvas, 3.5, 2.5, 30.5, 20.5);
  ASSERT_FALSE(canvas.ClipIsRegion());
  canvas.SetFillColor(RGBColor(0, 0, 0));
  // Inside the whole pixels 4..29 x 3..19: drawn as without a clip; across the clip's edge: refused.
  EXPECT_TRUE(canvas.FillMaskInsideClip(MaskOf(mask), 4, 3));
  EXPECT_TRUE(canvas.FillMaskInsideClip(MaskOf(mask), 24, 15));
  EXPECT_FALSE(canvas.FillMaskInsideClip(MaskOf(mask), 3, 3));
  EXPECT_FALSE(canvas.FillMaskInsideClip(MaskOf(mask), 25, 10));
  EXPECT_FALSE(canvas.FillMaskInsideClip(MaskOf(mask), 10, 16));
  canvas.Flush();
  const unsigned char* m = cairo_image_surface_get_data(mask.get());
  const int stride = cairo_image_surface_get_stride(mask.get());
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      int coverage = 0;
      for (const auto& [mx, my] : {std::pair{4, 3}, std::pair{24, 15}})
        if (x >= mx && x < mx + 6 && y >= my && y < my + 5) coverage = m[(y - my) * stride + (x - mx)];
      const uint32_t level = 255 - ((255 * uint32_t(coverage) + 0x80 + ((255 * uint32_t(coverage) + 0x80) >> 8)) >> 8);
      ASSERT_EQ(page.GetPixel(x, y) & 0xFFFFFF, level << 16 | level << 8 | level) << "pixel " << x << ", " << y;
    }
}

}  // namespace
