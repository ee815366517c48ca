/*
 * Scales a bitmap, or a block cut from the scaled result, in two one-dimensional passes. Each axis
 * first gets a table listing, for every target pixel, which consecutive source pixels count and
 * with what fixed-point weight. The horizontal pass filters the needed source rows into an 8-bit
 * intermediate buffer, and the vertical pass combines those rows into the Argb32 output. Sources
 * with transparency are premultiplied before the passes and converted back after them.
 */
#include "platform/graphics/resample.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {
namespace {

// Weights are integers where 16384 means one. A 255 sample times one is 4,177,920, which leaves
// 32-bit sums ample room for the extra swing of negative cubic weights.
constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;

// For each target pixel: the first source index and the fixed-point weights of consecutive sources.
struct Contributions {
  std::vector<int> first;
  std::vector<int> count;
  // Target pixel i uses count[i] weights from offset[i], applied to source pixels first[i],
  // first[i] + 1 and so on.
  std::vector<int> offset;  // into weights
  std::vector<int32_t> weights;
};

double Triangle(double x) {
  x = std::fabs(x);
  return x < 1 ? 1 - x : 0;
}

// Weights go negative between distances 1 and 2, which keeps edges crisp but can overshoot.
// Halfway between pixels the four weights are -0.0625, 0.5625, 0.5625, -0.0625, summing to one.
double CatmullRom(double x) {
  x = std::fabs(x);
  if (x < 1) return 1.5 * x * x * x - 2.5 * x * x + 1;
  if (x < 2) return -0.5 * x * x * x + 2.5 * x * x - 4 * x + 2;
  return 0;
}

// Weights of target pixels [start, start + length) of a sourceSize -> targetSize scaling.
Contributions Compute(int sourceSize, int targetSize, int start, int length, Interpolation mode) {
  Contributions c;
  c.first.resize(size_t(length));
  c.count.resize(size_t(length));
  c.offset.resize(size_t(length));
  const double scale = double(targetSize) / sourceSize;
  std::vector<double> w;
  for (int i = 0; i < length; ++i) {
    // Halving 4 pixels to 2, target 0 has its centre at 0.5 / 0.5 = 1.0, the edge between source
    // pixels 0 and 1; Nearest then takes pixel 1.
    const double centre = (start + i + 0.5) / scale;  // in source pixels, edges at whole numbers
    c.offset[size_t(i)] = int(c.weights.size());
    if (mode == Interpolation::Nearest) {
      c.first[size_t(i)] = std::clamp(int(std::floor(centre)), 0, sourceSize - 1);
      c.count[size_t(i)] = 1;
      c.weights.push_back(kWeightOne);
      continue;
    }
    const double radius = mode == Interpolation::Bicubic ? 2.0 : 1.0;
    const double stretch = scale < 1 ? 1 / scale : 1;  // shrinking widens the filter
    const double reach = radius * stretch;
    const double pos = centre - 0.5;  // source pixel k has its centre at k
    // The whole numbers strictly within reach of pos; the filter is zero at the limits themselves.
    // For that same halving with Bilinear, pos is 0.5 and reach 2, giving lo = -1 and hi = 2.
    const int lo = int(std::floor(pos - reach)) + 1, hi = int(std::ceil(pos + reach)) - 1;
    const int first = std::clamp(lo, 0, sourceSize - 1), last = std::clamp(hi, 0, sourceSize - 1);
    w.assign(size_t(last - first + 1), 0.0);
    double sum = 0;
    for (int k = lo; k <= hi; ++k) {
      const double d = (k - pos) / stretch;
      const double f = mode == Interpolation::Bicubic ? CatmullRom(d) : Triangle(d);
      // Positions outside the image add their weight to the border pixel, which repeats the edge.
      // In the example, -1 gives 0.25 to pixel 0, so the weights 1, 0.75, 0.25 divided by 2 become
      // 8192, 6144, 2048.
      w[size_t(std::clamp(k, first, last) - first)] += f;
      sum += f;
    }
    if (sum == 0) {  // cannot happen for these filters; keep the nearest pixel
      std::fill(w.begin(), w.end(), 0.0);
      w[size_t(std::clamp(int(std::floor(centre)), first, last) - first)] = 1, sum = 1;
    }
    // Fixed point, summing exactly to one; the rounding remainder goes to the largest weight.
    int total = 0, largest = 0;
    for (size_t k = 0; k < w.size(); ++k) {
      const int q = int(std::lround(w[k] / sum * kWeightOne));
      c.weights.push_back(q);
      total += q;
      if (std::fabs(w[k]) > std::fabs(w[size_t(largest)])) largest = int(k);
    }
    // Without this, flat areas could shift in value: three equal weights round to 5461 each, 16383
    // in total, so one of them gets the missing 1.
    c.weights[size_t(c.offset[size_t(i)] + largest)] += kWeightOne - total;
    c.first[size_t(i)] = first;
    c.count[size_t(i)] = int(w.size());
  }
  return c;
}

// Rounds to nearest and clips cubic overshoot. Samples 0, 255, 255, 0 under the halfway weights
// come to 271 and are stored as 255.
inline uint8_t Clamp8(int32_t v) {
  v = (v + (kWeightOne >> 1)) >> kWeightBits;
  return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

Bitmap Premultiplied(const Bitmap& argb) {
  Bitmap out = argb;
  for (int y = 0; y < out.Height(); ++y) {
    uint8_t* p = out.Scanline(y);
    for (int x = 0; x < out.Width(); ++x, p += 4) {
      const int a = p[3];
      if (a == 255) continue;
      p[0] = uint8_t((p[0] * a + 127) / 255), p[1] = uint8_t((p[1] * a + 127) / 255);
      p[2] = uint8_t((p[2] * a + 127) / 255);
    }
  }
  return out;
}

// Colour is capped at alpha first, since filtering can push it above. Rounding is lossy at partial
// alpha: 200 at alpha 128 is premultiplied to 100 and returns as 199.
void Unpremultiply(Bitmap& argb) {
  for (int y = 0; y < argb.Height(); ++y) {
    uint8_t* p = argb.Scanline(y);
    for (int x = 0; x < argb.Width(); ++x, p += 4) {
      const int a = p[3];
      if (a == 255) continue;
      if (a == 0) {
        p[0] = p[1] = p[2] = 0;
        continue;
      }
      for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::min(255, (std::min<int>(p[k], a) * 255 + a / 2) / a));
    }
  }
}

}  // namespace

Bitmap Resample(const Bitmap& source, int width, int height, Interpolation mode) {
  return ResampleRegion(source, width, height, 0, 0, width, height, mode);
}

Bitmap ResampleRegion(const Bitmap& source, int scaledWidth, int scaledHeight, int left, int top, int width, int height,
                      Interpolation mode) {
  if (source.Empty()) throw ImageError("Cannot scale an empty image");
  if (scaledWidth <= 0 || scaledHeight <= 0) throw ImageError("Cannot scale an image to an empty size");
  Bitmap out(width, height, PixelFormat::Argb32);  // checks the block's size

  // Work on 4-byte pixels; with transparency, premultiplied.
  const bool transparent = source.HasTransparency();
  Bitmap converted;
  const Bitmap* src = &source;
  if (source.Format() != PixelFormat::Argb32) {
    converted = source.ConvertTo(PixelFormat::Argb32);
    src = &converted;
  }
  if (transparent) {
    // src may already point at converted; Premultiplied finishes its own copy before the
    // assignment replaces that bitmap.
    converted = Premultiplied(*src);
    src = &converted;
  }

  const Contributions cx = Compute(src->Width(), scaledWidth, left, width, mode);
  const Contributions cy = Compute(src->Height(), scaledHeight, top, height, mode);

  // Horizontal pass over just the source rows the vertical pass will read.
  int rowLo = src->Height(), rowHi = -1;
  for (int i = 0; i < height; ++i) {
    // Finds the span of source rows that the vertical weights touch, so a small block of a large
    // scaling filters few rows.
    rowLo = std::min(rowLo, cy.first[size_t(i)]);
    rowHi = std::max(rowHi, cy.first[size_t(i)] + cy.count[size_t(i)] - 1);
  }
  const int rows = rowHi - rowLo + 1;
  // The intermediate can be far larger than the result, as when a tall image is shrunk to a few
  // rows, so it is checked separately from the output.
  CheckImageSize(width, rows, PixelFormat::Argb32);
  std::vector<uint8_t> middle(size_t(width) * 4 * size_t(rows));
  for (int r = 0; r < rows; ++r) {
    const uint8_t* s = src->Scanline(rowLo + r);
    uint8_t* d = middle.data() + size_t(r) * size_t(width) * 4;
    for (int x = 0; x < width; ++x, d += 4) {
      const int32_t* w = cx.weights.data() + cx.offset[size_t(x)];
      const uint8_t* p = s + size_t(cx.first[size_t(x)]) * 4;
      int32_t b = 0, g = 0, rr = 0, a = 0;
      for (int k = 0, n = cx.count[size_t(x)]; k < n; ++k, p += 4) {
        b += w[k] * p[0], g += w[k] * p[1], rr += w[k] * p[2], a += w[k] * p[3];
      }
      d[0] = Clamp8(b), d[1] = Clamp8(g), d[2] = Clamp8(rr), d[3] = Clamp8(a);
    }
  }

  // Vertical pass, row by row, accumulating whole rows for cache-friendly access.
  std::vector<int32_t> acc(size_t(width) * 4);
  const size_t rowBytes = size_t(width) * 4;
  for (int y = 0; y < height; ++y) {
    std::fill(acc.begin(), acc.end(), 0);
    const int32_t* w = cy.weights.data() + cy.offset[size_t(y)];
    for (int k = 0, n = cy.count[size_t(y)]; k < n; ++k) {
      // Row 0 of the intermediate is source row rowLo, hence the subtraction.
      const uint8_t* s = middle.data() + size_t(cy.first[size_t(y)] - rowLo + k) * rowBytes;
      const int32_t wk = w[k];
      for (size_t j = 0; j < rowBytes; ++j) acc[j] += wk * s[j];
    }
    uint8_t* d = out.Scanline(y);
    for (size_t j = 0; j < rowBytes; ++j) d[j] = Clamp8(acc[j]);
  }
  if (transparent) {
    Unpremultiply(out);
  } else {
    for (int y = 0; y < height; ++y) {  // rounding must not leave an opaque image slightly transparent
      uint8_t* p = out.Scanline(y);
      for (int x = 0; x < width; ++x) p[size_t(x) * 4 + 3] = 255;
    }
  }
  return out;
}

}  // namespace platform
