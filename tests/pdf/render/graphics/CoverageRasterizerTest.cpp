// Exact-area coverage of outlines against the area itself: a Cairo fill of the outline sixteen times
// larger, averaged over each pixel's 16 x 16 block (rows of Cairo's samples there are a 240th of a
// pixel apart). Straight edges, curves, counters, overlaps, a self-crossing star, and outlines partly
// outside the target.
#include "pdf/render/graphics/CoverageRasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "pdf/render/graphics/CairoImage.h"

namespace {

constexpr int kSize = 24;
constexpr int kScale = 16;

struct Coverage {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(size_t(kSize) * kSize);
  int At(int x, int y) const { return pixels[size_t(y) * kSize + x]; }
};

Coverage Rasterized(const TPDFGenericShape& shape) {
  TCoverageRasterizer rasterizer(kSize, kSize);
  rasterizer.AddOutline(shape, 0, 0);
  Coverage c;
  rasterizer.Render(c.pixels.data(), kSize);
  return c;
}

// The outline as the canvas draws it: a segment after a closed figure starts at the last point given.
void AddScaled(cairo_t* cr, const TPDFGenericShape& shape) {
  double lastX = 0, lastY = 0;
  bool closed = false;
  for (int i = 0; i < shape.Count(); ++i) {
    const TPDFShapeCommand& c = shape.Command(i);
    double p[6];
    for (int k = 0; k < 6; ++k) p[k] = c.coords[size_t(k)] * kScale;
    if (closed && (c.kind == sckLineTo || c.kind == sckCurveTo)) cairo_move_to(cr, lastX, lastY);
    closed = false;
    switch (c.kind) {
      case sckMoveTo:
        cairo_move_to(cr, p[0], p[1]);
        lastX = p[0], lastY = p[1];
        break;
      case sckLineTo:
        cairo_line_to(cr, p[0], p[1]);
        lastX = p[0], lastY = p[1];
        break;
      case sckCurveTo:
        cairo_curve_to(cr, p[0], p[1], p[2], p[3], p[4], p[5]);
        lastX = p[4], lastY = p[5];
        break;
      case sckClosePath:
        cairo_close_path(cr);
        closed = true;
        break;
      default:
        break;
    }
  }
}

Coverage Reference(const TPDFGenericShape& shape) {
  CairoSurface big(cairo_image_surface_create(CAIRO_FORMAT_A8, kSize * kScale, kSize * kScale));
  {
    CairoContext cr(cairo_create(big.get()));
    cairo_set_fill_rule(cr.get(), CAIRO_FILL_RULE_WINDING);
    AddScaled(cr.get(), shape);
    cairo_fill(cr.get());
  }
  cairo_surface_flush(big.get());
  const uint8_t* data = cairo_image_surface_get_data(big.get());
  const int stride = cairo_image_surface_get_stride(big.get());
  Coverage c;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      int sum = 0;
      for (int j = 0; j < kScale; ++j)
        for (int i = 0; i < kScale; ++i) sum += data[(y * kScale + j) * stride + x * kScale + i];
      c.pixels[size_t(y) * kSize + x] = uint8_t((sum + kScale * kScale / 2) / (kScale * kScale));
    }
  return c;
}

double MeanDifference(const Coverage& a, const Coverage& b) {
  double sum = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) sum += std::abs(int(a.pixels[i]) - int(b.pixels[i]));
  return sum / double(a.pixels.size());
}

int MaxDifference(const Coverage& a, const Coverage& b) {
  int most = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) most = std::max(most, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
  return most;
}

TPDFGenericShape Polygon(const std::vector<double>& points, bool reversed = false) {
  TPDFGenericShape s;
  const size_t n = points.size() / 2;
  for (size_t k = 0; k < n; ++k) {
    const size_t i = reversed ? n - 1 - k : k;
    if (k == 0)
      s.MoveTo(points[2 * i], points[2 * i + 1]);
    else
      s.LineTo(points[2 * i], points[2 * i + 1]);
  }
  s.ClosePath();
  return s;
}

void Append(TPDFGenericShape& to, const TPDFGenericShape& from) {
  for (int i = 0; i < from.Count(); ++i) to.Append(from.Command(i));
}

// A circle of four cubic arcs, clockwise or not.
TPDFGenericShape Circle(double cx, double cy, double r, bool reversed) {
  const double k = 0.5523 * r, d = reversed ? -1 : 1;
  TPDFGenericShape s;
  s.MoveTo(cx + r, cy);
  s.CurveTo(cx + r, cy + d * k, cx + k, cy + d * r, cx, cy + d * r);
  s.CurveTo(cx - k, cy + d * r, cx - r, cy + d * k, cx - r, cy);
  s.CurveTo(cx - r, cy - d * k, cx - k, cy - d * r, cx, cy - d * r);
  s.CurveTo(cx + k, cy - d * r, cx + r, cy - d * k, cx + r, cy);
  s.ClosePath();
  return s;
}

TEST(CoverageRasterizer, CoversEachPixelByTheAreaOfTheOutlineInIt) {
  struct Case {
    std::string what;
    TPDFGenericShape shape;
    int tolerance;  // levels of 255
  };
  std::vector<Case> cases;
  cases.push_back({"a rectangle at fractions", Polygon({2.25, 3.5, 17.75, 3.5, 17.75, 12.1, 2.25, 12.1}), 1});
  cases.push_back({"a slanted triangle", Polygon({3.3, 2.2, 21.7, 9.45, 6.1, 20.9}), 2});
  cases.push_back({"the same wound the other way", Polygon({3.3, 2.2, 21.7, 9.45, 6.1, 20.9}, true), 2});
  cases.push_back({"a thin sliver", Polygon({1.0, 5.0, 23.0, 5.4, 23.0, 5.6}), 2});
  {
    TPDFGenericShape ring = Circle(12.3, 11.7, 9.6, false);
    Append(ring, Circle(12.3, 11.7, 4.2, true));
    // Curves are flattened to within a 20th of a pixel.
    cases.push_back({"a ring with its counter", ring, 12});
  }
  {
    // Their edges cross on pixel corners: no pixel is crossed by both.
    TPDFGenericShape both = Polygon({2.5, 2.5, 15, 2.5, 15, 15, 2.5, 15});
    Append(both, Polygon({8, 8, 21.75, 8, 21.75, 21.75, 8, 21.75}));
    cases.push_back({"two squares overlapping, wound alike", both, 1});
  }
  {
    // Figures left open are closed; a segment after a closed figure starts at the last point given.
    TPDFGenericShape open;
    open.MoveTo(2, 2);
    open.LineTo(10, 2);
    open.LineTo(10, 10);
    open.MoveTo(14, 14);
    open.LineTo(22, 14);
    open.LineTo(22, 22);
    open.ClosePath();
    open.LineTo(14, 22);
    open.LineTo(18, 18);
    cases.push_back({"open figures", open, 1});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Coverage ours = Rasterized(c.shape), reference = Reference(c.shape);
    EXPECT_LE(MaxDifference(ours, reference), c.tolerance);
  }
}

TEST(CoverageRasterizer, FiguresCrossingWithinAPixelComeOutAtMostALittleDarker) {
  // Where edges of figures overlapping or of one crossing itself meet inside a pixel, their coverages
  // add up (capped at full) instead of uniting: a little darker there, the same everywhere else.
  TPDFGenericShape squares = Polygon({2.5, 2.5, 15.5, 2.5, 15.5, 15.5, 2.5, 15.5});
  Append(squares, Polygon({8.25, 8.25, 21.75, 8.25, 21.75, 21.75, 8.25, 21.75}));
  TPDFGenericShape star = Polygon({12, 1.5, 18.5, 21, 2, 8.7, 22, 8.7, 5.5, 21});
  for (const TPDFGenericShape* shape : {&squares, &star}) {
    const Coverage ours = Rasterized(*shape), reference = Reference(*shape);
    EXPECT_EQ(ours.At(12, 12), 255);
    EXPECT_LE(MeanDifference(ours, reference), 0.5);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) EXPECT_GE(ours.At(x, y) + 2, reference.At(x, y)) << x << ", " << y;
  }
}

TEST(CoverageRasterizer, KeepsOnlyWhatLiesInsideTheTarget) {
  // A square reaching past every side of the target covers it all; nothing is written outside it.
  const TPDFGenericShape square = Polygon({-30, -40.5, 50, -40.5, 50, 70, -30, 70});
  TCoverageRasterizer rasterizer(kSize, kSize);
  rasterizer.AddOutline(square, 0, 0);
  std::vector<uint8_t> rows(size_t(kSize + 4) * kSize, 7);
  rasterizer.Render(rows.data(), kSize + 4);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize + 4; ++x) EXPECT_EQ(rows[size_t(y) * (kSize + 4) + x], x < kSize ? 255 : 7);
  // An outline moved wholly off the target, or with points that are not numbers, leaves it empty.
  TCoverageRasterizer off(kSize, kSize);
  off.AddOutline(Circle(5, 5, 4, false), 1000, -3000);
  TPDFGenericShape broken;
  broken.MoveTo(std::nan(""), 3);
  broken.LineTo(10, 20);
  broken.LineTo(std::numeric_limits<double>::infinity(), 4);
  off.AddOutline(broken, 0, 0);
  Coverage c;
  off.Render(c.pixels.data(), kSize);
  EXPECT_EQ(*std::max_element(c.pixels.begin(), c.pixels.end()), 0);
}

}  // namespace
