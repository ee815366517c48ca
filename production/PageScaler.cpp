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
  t.taps = int(std::ceil(2 * stretch)) + 1;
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

inline uint8_t Clamp8(int32_t v) {
  v = (v + (kOne >> 1)) >> kBits;
  return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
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

Bitmap Filtered(const Bitmap& source, int width, int height) {
  thread_local Taps tx, ty;
  thread_local std::vector<uint8_t> middle;
  thread_local std::vector<int32_t> acc;
  ComputeTaps(source.Width(), width, tx);
  ComputeTaps(source.Height(), height, ty);

  // Horizontal pass over every source row, into rows of `width` pixels.
  const size_t rowBytes = size_t(width) * 3;
  const int rows = source.Height();
  middle.resize(rowBytes * size_t(rows));
  for (int r = 0; r < rows; ++r) {
    const uint8_t* s = source.Scanline(r);
    uint8_t* d = middle.data() + size_t(r) * rowBytes;
    const int16_t* w = tx.weights.data();
    for (int x = 0; x < width; ++x, d += 3, w += tx.taps) {
      const uint8_t* p = s + size_t(tx.first[size_t(x)]) * 3;
      int32_t b = 0, g = 0, rr = 0;
      for (int k = 0; k < tx.taps; ++k, p += 3) b += w[k] * p[0], g += w[k] * p[1], rr += w[k] * p[2];
      d[0] = Clamp8(b), d[1] = Clamp8(g), d[2] = Clamp8(rr);
    }
  }

  // Vertical pass, whole rows at a time.
  Bitmap out(width, height, PixelFormat::Bgr24);
  acc.resize(rowBytes);
  for (int y = 0; y < height; ++y) {
    std::fill(acc.begin(), acc.end(), 0);
    const int16_t* w = ty.weights.data() + size_t(y) * size_t(ty.taps);
    for (int k = 0; k < ty.taps; ++k) {
      const int32_t wk = w[k];
      if (wk == 0) continue;
      const uint8_t* s = middle.data() + size_t(ty.first[size_t(y)] + k) * rowBytes;
      int32_t* a = acc.data();
      for (size_t j = 0; j < rowBytes; ++j) a[j] += wk * s[j];
    }
    uint8_t* d = out.Scanline(y);
    for (size_t j = 0; j < rowBytes; ++j) d[j] = Clamp8(acc[j]);
  }
  return out;
}

}  // namespace

Bitmap ScalePageImage(const Bitmap& source, int width, int height) {
  if (source.Empty()) throw ImageError("Cannot scale an empty image");
  if (width <= 0 || height <= 0) throw ImageError("Cannot scale an image to an empty size");
  if (source.Format() != PixelFormat::Bgr24) return ScalePageImage(source.ConvertTo(PixelFormat::Bgr24), width, height);
  Bitmap halved;
  const Bitmap* from = &source;
  while (from->Width() >= 2 * width && from->Height() >= 2 * height) {
    halved = Halved(*from);
    from = &halved;
  }
  if (from->Width() == width && from->Height() == height) return from == &source ? source : halved;
  return Filtered(*from, width, height);
}
