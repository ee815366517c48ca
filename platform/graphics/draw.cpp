/*
 * Composites source pixels over a canvas in straight alpha, with the arithmetic kept in one
 * per-pixel helper, Blend. Upright drawing resamples just the visible part of the source and
 * passes it on as a layer, while affine drawing walks the canvas pixels and maps each centre back
 * into the source. Both paths cut their area down to the canvas and the optional clip before
 * touching a pixel. The public drawing functions reject an unsuitable canvas format first, because
 * the byte steps used later assume three or four bytes per pixel.
 */
#include "platform/graphics/draw.h"

#include <algorithm>
#include <cmath>

namespace platform {

PixelRect Intersect(const PixelRect& a, const PixelRect& b) {
  // The edges are computed in 64 bits because left + width can exceed the int range for a
  // rectangle placed far out.
  const int64_t l = std::max<int64_t>(a.left, b.left), t = std::max<int64_t>(a.top, b.top);
  const int64_t r = std::min<int64_t>(int64_t(a.left) + a.width, int64_t(b.left) + b.width);
  const int64_t btm = std::min<int64_t>(int64_t(a.top) + a.height, int64_t(b.top) + b.height);
  // Callers detect an empty overlap by its zero width and height. Spans 0..10 and 20..30 give l =
  // 20 and r = 10, so the result is {20, 0, 0, 0}.
  if (r <= l || btm <= t) return PixelRect{int(std::clamp<int64_t>(l, INT32_MIN, INT32_MAX)), 0, 0, 0};
  return PixelRect{int(l), int(t), int(r - l), int(btm - t)};
}

namespace {

void RequireCanvas(const Bitmap& canvas) {
  if (canvas.Format() != PixelFormat::Argb32 && canvas.Format() != PixelFormat::Bgr24)
    throw ImageError("Drawing needs a 24-bit or 32-bit canvas");
}

// The result lies within the canvas whatever the clip holds, so loops over it can form scanline
// pointers without testing each pixel.
PixelRect VisibleArea(const Bitmap& canvas, const std::optional<PixelRect>& clip) {
  PixelRect area{0, 0, canvas.Width(), canvas.Height()};
  if (clip) area = Intersect(area, *clip);
  return area;
}

// d points at a pixel stored as blue, green, red and, when destAlpha is set, alpha.
inline void Blend(uint8_t* d, bool destAlpha, uint32_t argb) {
  const int sa = AlphaOf(argb);
  if (sa == 0) return;
  const int sr = RedOf(argb), sg = GreenOf(argb), sb = BlueOf(argb);
  if (sa == 255) {
    d[0] = uint8_t(sb), d[1] = uint8_t(sg), d[2] = uint8_t(sr);
    if (destAlpha) d[3] = 255;
    return;
  }
  // A canvas without an alpha byte counts as fully opaque.
  const int da = destAlpha ? d[3] : 255;
  // Straight alpha: out = src * sa + dst * da * (1 - sa), divided by the resulting alpha.
  const int dw = da * (255 - sa);  // scaled by 255
  // Example: sa = 128 over an opaque pixel gives dw = 255 * 127 = 32385 and oa = 32640 + 32385 =
  // 65025, which is 255 * 255, so the result stays opaque. Blue 255 over 0 then comes out as 128.
  // Adding oa / 2 rounds to nearest, and the sums fit in an int.
  const int oa = sa * 255 + dw;    // resulting alpha, scaled by 255
  if (oa == 0) return;
  d[0] = uint8_t((sb * sa * 255 + d[0] * dw + oa / 2) / oa);
  d[1] = uint8_t((sg * sa * 255 + d[1] * dw + oa / 2) / oa);
  d[2] = uint8_t((sr * sa * 255 + d[2] * dw + oa / 2) / oa);
  if (destAlpha) d[3] = uint8_t((oa + 127) / 255);
}

}  // namespace

void BlendPixel(Bitmap& canvas, int x, int y, uint32_t argb) {
  RequireCanvas(canvas);
  if (x < 0 || y < 0 || x >= canvas.Width() || y >= canvas.Height()) return;
  const bool alpha = canvas.Format() == PixelFormat::Argb32;
  Blend(canvas.Scanline(y) + size_t(x) * (alpha ? 4 : 3), alpha, argb);
}

void CompositeOver(Bitmap& canvas, const Bitmap& layer, int x, int y, const std::optional<PixelRect>& clip) {
  RequireCanvas(canvas);
  // Intersecting with the layer's own rectangle also keeps the layer reads in range. With x = -3
  // the area starts at canvas column 0, and the first column read is 0 - (-3) = 3.
  const PixelRect area = Intersect(VisibleArea(canvas, clip), PixelRect{x, y, layer.Width(), layer.Height()});
  if (area.width <= 0 || area.height <= 0) return;
  const bool alpha = canvas.Format() == PixelFormat::Argb32;
  const size_t step = alpha ? 4 : 3;
  for (int cy = area.top; cy < area.top + area.height; ++cy) {
    uint8_t* d = canvas.Scanline(cy) + size_t(area.left) * step;
    const int ly = cy - y;
    for (int cx = area.left; cx < area.left + area.width; ++cx, d += step) Blend(d, alpha, layer.GetPixel(cx - x, ly));
  }
}

void DrawImage(Bitmap& canvas, const Bitmap& source, const PixelRect& target, Interpolation mode,
               const std::optional<PixelRect>& clip) {
  RequireCanvas(canvas);
  if (source.Empty() || target.width <= 0 || target.height <= 0) return;
  const PixelRect area = Intersect(VisibleArea(canvas, clip), target);
  if (area.width <= 0 || area.height <= 0) return;
  // Only the visible window of the scaled picture is produced, so the layer's size follows the
  // area shown, not the target. A target 1000 wide at left = -200 on a canvas 300 wide asks for
  // 300 columns starting at offset 200.
  const Bitmap scaled = ResampleRegion(source, target.width, target.height, area.left - target.left,
                                       area.top - target.top, area.width, area.height, mode);
  // The clip is not passed on because the layer was already cut to it.
  CompositeOver(canvas, scaled, area.left, area.top);
}

void DrawImageTransformed(Bitmap& canvas, const Bitmap& source, const Affine& m, Interpolation mode,
                          const std::optional<PixelRect>& clip) {
  RequireCanvas(canvas);
  if (source.Empty()) return;
  const double det = m.a * m.d - m.b * m.c;
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return;  // degenerate: covers no area
  // Inverse transform: canvas -> source.
  const double ia = m.d / det, ib = -m.b / det, ic = -m.c / det, id = m.a / det;
  // Translation of the inverse. With a = d = 2, b = c = 0 and e = 10, ia is 0.5 and ie is -5, so
  // canvas x 10.5 maps to source x 0.25.
  const double ie = -(ia * m.e + ic * m.f), jf = -(ib * m.e + id * m.f);

  // Bounding box of the transformed source, limited to the visible area.
  const double w = source.Width(), h = source.Height();
  // An affine map takes its extremes at the corners, so the four mapped corners are enough for the
  // bounding box.
  const double xs[4] = {m.e, m.a * w + m.e, m.c * h + m.e, m.a * w + m.c * h + m.e};
  const double ys[4] = {m.f, m.b * w + m.f, m.d * h + m.f, m.b * w + m.d * h + m.f};
  const PixelRect area = VisibleArea(canvas, clip);
  // The limits are applied while still in double, since a corner may lie beyond what an int can
  // hold.
  const double x0 = std::max<double>(area.left, std::floor(*std::min_element(xs, xs + 4)));
  const double x1 = std::min<double>(area.left + area.width, std::ceil(*std::max_element(xs, xs + 4)));
  const double y0 = std::max<double>(area.top, std::floor(*std::min_element(ys, ys + 4)));
  const double y1 = std::min<double>(area.top + area.height, std::ceil(*std::max_element(ys, ys + 4)));
  if (!(x0 < x1) || !(y0 < y1)) return;

  const bool smooth = mode != Interpolation::Nearest;
  const int sw = source.Width(), sh = source.Height();
  for (int y = int(y0); y < int(y1); ++y) {
    for (int x = int(x0); x < int(x1); ++x) {
      const double px = x + 0.5, py = y + 0.5;
      const double sx = ia * px + ic * py + ie, sy = ib * px + id * py + jf;
      // The bounding box of a rotated or skewed picture also holds pixels outside it. A pixel is
      // drawn or skipped by its centre alone, so edges get no partial coverage.
      if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
      uint32_t colour;
      if (!smooth) {
        colour = source.GetPixel(std::min(int(sx), sw - 1), std::min(int(sy), sh - 1));
      } else {
        // Source pixel centres sit at half units, hence the shift. sx = 2.25 gives fx = 1.75, so
        // ix = 1 and tx = 0.75, and column 2 weighs three times as much as column 1.
        const double fx = sx - 0.5, fy = sy - 0.5;
        const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
        const double tx = fx - ix, ty = fy - iy;
        double acc[4] = {0, 0, 0, 0};  // premultiplied b, g, r and alpha
        // Bit 0 of k picks the left or right column and bit 1 the upper or lower row. Clamping
        // repeats the border pixels where the 2 x 2 block reaches past the source.
        for (int k = 0; k < 4; ++k) {
          const int qx = std::clamp(ix + (k & 1), 0, sw - 1), qy = std::clamp(iy + (k >> 1), 0, sh - 1);
          const double wgt = ((k & 1) ? tx : 1 - tx) * ((k >> 1) ? ty : 1 - ty);
          const uint32_t c = source.GetPixel(qx, qy);
          // Weighting colour by alpha keeps the hidden colour of transparent neighbours from
          // tinting the result.
          const double a = AlphaOf(c) * wgt;
          acc[0] += BlueOf(c) * a, acc[1] += GreenOf(c) * a, acc[2] += RedOf(c) * a, acc[3] += a;
        }
        // All contributing samples are fully transparent; going on would divide by zero below.
        if (acc[3] <= 0) continue;
        auto channel = [&](double v) { return uint8_t(std::clamp(std::lround(v / acc[3]), 0L, 255L)); };
        colour = MakeArgb(uint8_t(std::clamp(std::lround(acc[3]), 0L, 255L)), channel(acc[2]), channel(acc[1]),
                          channel(acc[0]));
      }
      BlendPixel(canvas, x, y, colour);
    }
  }
}

}  // namespace platform
