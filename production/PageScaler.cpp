#include "production/PageScaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using platform::Bitmap;
using platform::ImageError;
using platform::PixelFormat;

namespace {

constexpr int kBits = 12;
constexpr int kOne = 1 << kBits;

// Weights of every target pixel: `taps` source pixels from `first`, fixed point summing to kOne.
struct Taps {
  int taps = 0;
  std::vector<int> first;
  std::vector<int16_t> weights;  // taps per target pixel
};

void ComputeTaps(int sourceSize, int targetSize, Taps& t) {
  const double scale = double(targetSize) / sourceSize;
  const double stretch = scale < 1 ? 1 / scale : 1;
  // The open interval of the filter's reach holds at most this many whole source positions.
  t.taps = std::max(1, int(std::ceil(2 * stretch - 1e-9)));
  t.first.assign(size_t(targetSize), 0);
  t.weights.assign(size_t(targetSize) * size_t(t.taps), 0);
  std::vector<double> w(size_t(t.taps));
  for (int i = 0; i < targetSize; ++i) {
    const double centre = (i + 0.5) / scale - 0.5;  // in source pixels, pixel k centred at k
    int lo = int(std::floor(centre - stretch)) + 1;
    lo = std::clamp(lo, 0, std::max(0, sourceSize - t.taps));
    double sum = 0;
    for (int k = 0; k < t.taps; ++k) {
      const int s = lo + k;
      const double d = std::fabs((s - centre) / stretch);
      w[size_t(k)] = s < sourceSize && d < 1 ? 1 - d : 0;
      sum += w[size_t(k)];
    }
    if (sum <= 0) {  // a source narrower than the taps: take the nearest pixel
      std::fill(w.begin(), w.end(), 0.0);
      w[size_t(std::clamp(int(std::lround(centre)) - lo, 0, std::min(t.taps, sourceSize) - 1))] = 1;
      sum = 1;
    }
    int total = 0, largest = 0;
    int16_t* out = t.weights.data() + size_t(i) * size_t(t.taps);
    for (int k = 0; k < t.taps; ++k) {
      out[k] = int16_t(std::lround(w[size_t(k)] / sum * kOne));
      total += out[k];
      if (out[k] > out[largest]) largest = k;
    }
    out[largest] = int16_t(out[largest] + kOne - total);
    t.first[size_t(i)] = lo;
  }
}

// The image halved in both directions, each pixel the mean of a 2 x 2 block (a last odd row or
// column is dropped).
Bitmap Halved(const Bitmap& source) {
  const int w = source.Width() / 2, h = source.Height() / 2;
  Bitmap out(w, h, PixelFormat::Bgr24);
  for (int y = 0; y < h; ++y) {
    const uint8_t* a = source.Scanline(2 * y);
    const uint8_t* b = source.Scanline(2 * y + 1);
    uint8_t* d = out.Scanline(y);
    for (int x = 0; x < w; ++x, a += 6, b += 6, d += 3) {
      d[0] = uint8_t((a[0] + a[3] + b[0] + b[3] + 2) >> 2);
      d[1] = uint8_t((a[1] + a[4] + b[1] + b[4] + 2) >> 2);
      d[2] = uint8_t((a[2] + a[5] + b[2] + b[5] + 2) >> 2);
    }
  }
  return out;
}

// One output row: the weighted sum of `taps` source rows. Written with plain local pointers so that
// the compiler vectorises it (stores through uint8_t pointers could alias any member otherwise).
[[gnu::always_inline]] inline void BlendRows(const uint8_t* const* rows, const int16_t* weights, int taps,
                                             uint8_t* __restrict out, size_t n, int32_t* __restrict acc) {
  const int32_t w0 = weights[0];
  const uint8_t* __restrict r0 = rows[0];
  for (size_t j = 0; j < n; ++j) acc[j] = (kOne >> 1) + w0 * r0[j];
  for (int k = 1; k < taps; ++k) {
    const int32_t wk = weights[k];
    if (wk == 0) continue;
    const uint8_t* __restrict rk = rows[k];
    for (size_t j = 0; j < n; ++j) acc[j] += wk * rk[j];
  }
  for (size_t j = 0; j < n; ++j) {
    const int32_t v = acc[j] >> kBits;
    out[j] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
  }
}

// One output row of the horizontal pass; N taps, 0 for "as many as the table says".
template <int N>
[[gnu::always_inline]] inline void BlendPixels(const uint8_t* __restrict s, const Taps& table, int width,
                                               uint8_t* __restrict d) {
  const int taps = N > 0 ? N : table.taps;
  const int* __restrict first = table.first.data();
  const int16_t* __restrict w = table.weights.data();
  for (int x = 0; x < width; ++x, d += 3, w += taps) {
    const uint8_t* __restrict p = s + size_t(first[x]) * 3;
    int32_t b = kOne >> 1, g = kOne >> 1, r = kOne >> 1;
    for (int k = 0; k < taps; ++k) {
      const int32_t wk = w[k];
      b += wk * p[3 * k], g += wk * p[3 * k + 1], r += wk * p[3 * k + 2];
    }
    b >>= kBits, g >>= kBits, r >>= kBits;
    d[0] = uint8_t(b < 0 ? 0 : b > 255 ? 255 : b);
    d[1] = uint8_t(g < 0 ? 0 : g > 255 ? 255 : g);
    d[2] = uint8_t(r < 0 ? 0 : r > 255 ? 255 : r);
  }
}

// Built twice, for AVX2 and for any x86-64 (or once elsewhere); the loader picks one at start.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void
Filtered(const Bitmap& source, int width, int height, Bitmap& out) {
  thread_local Taps tx, ty;
  thread_local std::vector<uint8_t> middle;
  thread_local std::vector<int32_t> acc;
  ComputeTaps(source.Width(), width, tx);
  ComputeTaps(source.Height(), height, ty);

  // Vertical pass first: it runs on whole rows (fast), and leaves fewer rows for the horizontal one.
  const size_t sourceRow = size_t(source.Width()) * 3;
  middle.resize(sourceRow * size_t(height));
  acc.resize(sourceRow);
  std::vector<const uint8_t*> rows(size_t(ty.taps));
  for (int y = 0; y < height; ++y) {
    for (int k = 0; k < ty.taps; ++k)
      rows[size_t(k)] = source.Scanline(std::min(ty.first[size_t(y)] + k, source.Height() - 1));
    BlendRows(rows.data(), ty.weights.data() + size_t(y) * size_t(ty.taps), ty.taps,
              middle.data() + size_t(y) * sourceRow, sourceRow, acc.data());
  }

  // Horizontal pass.
  out.Reshape(width, height, PixelFormat::Bgr24);
  for (int y = 0; y < height; ++y) {
    const uint8_t* s = middle.data() + size_t(y) * sourceRow;
    uint8_t* d = out.Scanline(y);
    switch (tx.taps) {
      case 1:
        BlendPixels<1>(s, tx, width, d);
        break;
      case 2:
        BlendPixels<2>(s, tx, width, d);
        break;
      case 3:
        BlendPixels<3>(s, tx, width, d);
        break;
      case 4:
        BlendPixels<4>(s, tx, width, d);
        break;
      default:
        BlendPixels<0>(s, tx, width, d);
        break;
    }
  }
}

}  // namespace

void ScalePageImageInto(const Bitmap& source, int width, int height, Bitmap& out) {
  if (source.Empty()) throw ImageError("Cannot scale an empty image");
  if (width <= 0 || height <= 0) throw ImageError("Cannot scale an image to an empty size");
  if (&source == &out) throw ImageError("Cannot scale an image into itself");
  if (source.Format() != PixelFormat::Bgr24) {
    ScalePageImageInto(source.ConvertTo(PixelFormat::Bgr24), width, height, out);
    return;
  }
  Bitmap halved;
  const Bitmap* from = &source;
  while (from->Width() >= 2 * width && from->Height() >= 2 * height) {
    halved = Halved(*from);
    from = &halved;
  }
  if (from->Width() == width && from->Height() == height) {
    out = from == &source ? source : std::move(halved);
    return;
  }
  Filtered(*from, width, height, out);
}

Bitmap ScalePageImage(const Bitmap& source, int width, int height) {
  Bitmap out;
  ScalePageImageInto(source, width, height, out);
  return out;
}
