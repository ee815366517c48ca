/*
 * Builds shapes as closures that give the signed distance at a point, then samples them once per
 * pixel to draw them. The combining functions wrap other closures, so a complex shape is a tree of
 * calls ending in one distance. Paint and PaintGradient turn that distance into coverage through
 * Coverage and blend a colour by it. Captures are by value, so a shape can outlive the arguments
 * it was made from. The flattening functions come last, when a picture with alpha must become
 * opaque.
 */
#include "tools/make_assets/raster.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/graphics/draw.h"

namespace assets {

uint32_t Argb(Rgb c, uint8_t alpha) { return platform::MakeArgb(alpha, c.r, c.g, c.b); }

Rgb Mix(Rgb a, Rgb b, double t) {
  // The difference is taken as int, so it may be negative: from 200 to 100 at t = 0.25 gives 175.
  // t must lie in 0..1, which the callers here ensure, for the result to fit a byte.
  auto m = [t](uint8_t x, uint8_t y) { return uint8_t(std::lround(x + (y - x) * t)); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

Sdf RoundBox(double x, double y, double w, double h, double radius) {
  // hx and hy reach from the centre to the corner arcs' centres, so radius must not exceed half
  // the shorter side.
  const double cx = x + w / 2, cy = y + h / 2, hx = w / 2 - radius, hy = h / 2 - radius;
  return [=](double px, double py) {
    const double qx = std::abs(px - cx) - hx, qy = std::abs(py - cy) - hy;
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    // For a 20 by 20 box at the origin with radius 4, hx is 6. The point (20, 10) gives qx = 4 and
    // qy = -6, so 4 + 0 - 4 = 0, on the edge. The centre gives 0 - 6 - 4 = -10.
    return outside + std::min(std::max(qx, qy), 0.0) - radius;
  };
}

Sdf Circle(double cx, double cy, double r) {
  return [=](double px, double py) { return std::hypot(px - cx, py - cy) - r; };
}

Sdf Ring(double cx, double cy, double r, double thickness) {
  // r is the middle of the band: r = 10 with thickness 4 covers radii 8 to 12.
  return [=](double px, double py) { return std::abs(std::hypot(px - cx, py - cy) - r) - thickness / 2; };
}

Sdf Segment(double x0, double y0, double x1, double y1, double thickness) {
  return [=](double px, double py) {
    const double dx = x1 - x0, dy = y1 - y0;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / len2 : 0;
    // Clamping to the end points gives round caps. A segment of zero length keeps t = 0 and
    // becomes a dot.
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (x0 + t * dx), py - (y0 + t * dy)) - thickness / 2;
  };
}

Sdf Polygon(std::initializer_list<std::pair<double, double>> points) {
  std::vector<std::pair<double, double>> p(points);
  double area = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const auto& a = p[i];
    const auto& b = p[(i + 1) % p.size()];
    // Shoelace sum, twice the signed area; only its sign is used, to accept either winding.
    area += a.first * b.second - b.first * a.second;
  }
  const double sign = area >= 0 ? 1.0 : -1.0;
  return [p, sign](double px, double py) {
    // The largest edge distance wins, which is why the shape must be convex. In a 10 by 10 square
    // the point (5, 2) gets -2, -5, -8 and -5 from the edges, so the result is -2.
    double d = -1e9;
    for (size_t i = 0; i < p.size(); ++i) {
      const auto& a = p[i];
      const auto& b = p[(i + 1) % p.size()];
      const double ex = b.first - a.first, ey = b.second - a.second;
      const double len = std::hypot(ex, ey);
      // Two equal neighbouring points would otherwise divide by zero.
      if (len == 0) continue;
      // Distance to the edge's line, positive outside for a counter-clockwise (area > 0) polygon.
      d = std::max(d, -sign * (ex * (py - a.second) - ey * (px - a.first)) / len);
    }
    return d;
  };
}

Sdf Union(Sdf a, Sdf b) {
  return [a, b](double x, double y) { return std::min(a(x, y), b(x, y)); };
}
Sdf Subtract(Sdf a, Sdf b) {
  // Negating b swaps its inside and outside, so the maximum is negative only inside a and outside
  // b.
  return [a, b](double x, double y) { return std::max(a(x, y), -b(x, y)); };
}
Sdf Intersection(Sdf a, Sdf b) {
  return [a, b](double x, double y) { return std::max(a(x, y), b(x, y)); };
}

namespace {
double Coverage(const Sdf& shape, int x, int y) { return std::clamp(0.5 - shape(x + 0.5, y + 0.5), 0.0, 1.0); }
}  // namespace

void Paint(Bitmap& canvas, const Sdf& shape, Rgb colour, double opacity) {
  for (int y = 0; y < canvas.Height(); ++y)
    for (int x = 0; x < canvas.Width(); ++x) {
      const double c = Coverage(shape, x, y) * opacity;
      if (c > 0) platform::BlendPixel(canvas, x, y, Argb(colour, uint8_t(std::lround(c * 255))));
    }
}

void PaintGradient(Bitmap& canvas, const Sdf& shape, Rgb top, Rgb bottom, double y0, double y1) {
  for (int y = 0; y < canvas.Height(); ++y) {
    // Sampled at the row's centre, like the coverage. An empty or reversed range takes the top
    // colour instead of dividing by zero.
    const double t = y1 > y0 ? std::clamp((y + 0.5 - y0) / (y1 - y0), 0.0, 1.0) : 0.0;
    const Rgb colour = Mix(top, bottom, t);
    for (int x = 0; x < canvas.Width(); ++x) {
      const double c = Coverage(shape, x, y);
      if (c > 0) platform::BlendPixel(canvas, x, y, Argb(colour, uint8_t(std::lround(c * 255))));
    }
  }
}

void FillGradient(Bitmap& canvas, Rgb top, Rgb bottom) {
  const int h = canvas.Height();
  for (int y = 0; y < h; ++y) {
    // Dividing by h - 1 makes the last row exactly the bottom colour; a canvas of one row takes
    // the top colour.
    const Rgb colour = Mix(top, bottom, h > 1 ? double(y) / (h - 1) : 0.0);
    for (int x = 0; x < canvas.Width(); ++x) canvas.SetPixel(x, y, Argb(colour));
  }
}

void FillRect(Bitmap& canvas, int x, int y, int w, int h, Rgb colour) {
  // The bounds are cut to the canvas, so a rectangle partly or wholly outside it writes no pixel
  // beyond the edge.
  for (int j = std::max(0, y); j < std::min(canvas.Height(), y + h); ++j)
    for (int i = std::max(0, x); i < std::min(canvas.Width(), x + w); ++i) canvas.SetPixel(i, j, Argb(colour));
}

Bitmap FlattenOnKey(const Bitmap& argb, Rgb key) {
  // Pixels that are mostly transparent become the key exactly; the rest are made opaque over a
  // neutral colour so that no key-coloured fringe appears at the edges.
  Bitmap out(argb.Width(), argb.Height(), platform::PixelFormat::Bgr24);
  for (int y = 0; y < argb.Height(); ++y)
    for (int x = 0; x < argb.Width(); ++x) {
      const uint32_t p = argb.GetPixel(x, y);
      const uint8_t a = platform::AlphaOf(p);
      if (a < 96) {
        out.SetPixel(x, y, Argb(key));
      } else {
        const Rgb src{platform::RedOf(p), platform::GreenOf(p), platform::BlueOf(p)};
        // Alpha 95 still becomes the key, while alpha 96 is kept as about 38% source colour over
        // kForm.
        out.SetPixel(x, y, Argb(Mix(colours::kForm, src, a / 255.0)));
      }
    }
  return out;
}

Bitmap FlattenOn(const Bitmap& argb, Rgb background) {
  Bitmap out(argb.Width(), argb.Height(), platform::PixelFormat::Argb32);
  out.Fill(Argb(background));
  platform::CompositeOver(out, argb, 0, 0);
  return out.ConvertTo(platform::PixelFormat::Bgr24);
}

}  // namespace assets
