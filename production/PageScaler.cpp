#include "production/PageScaler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TL_SHUFFLED_TAPS 1
#endif

using platform::Bitmap;
using platform::ImageError;
using platform::PixelFormat;
using platform::SamplePlane;
using platform::YCbCrImage;

namespace {

constexpr int kBits = 12;
constexpr int kOne = 1 << kBits;

// Weights of every target pixel: `taps` source pixels from `first`, fixed point summing to kOne.
struct Taps {
  int taps = 0;
  std::vector<int> first;
  std::vector<int16_t> weights;  // taps per target pixel
  // What the taps were computed from: a run over pages of one size computes them once.
  std::array<int, 7> made{};
};

void ComputeTaps(int sourceSize, int targetSize, Taps& t) {
  const std::array<int, 7> made{1, sourceSize, targetSize};
  if (t.made == made) return;
  t.made = {};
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
  t.made = made;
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
// the compiler vectorises it (stores through uint8_t pointers could alias any member otherwise). Up to
// four taps are summed in one sweep, more through `acc`.
template <int N>
[[gnu::always_inline]] inline void BlendFewRows(const uint8_t* const* rows, const int16_t* weights,
                                                uint8_t* __restrict out, size_t n) {
  const uint8_t* __restrict r0 = rows[0];
  const uint8_t* __restrict r1 = rows[N > 1 ? 1 : 0];
  const uint8_t* __restrict r2 = rows[N > 2 ? 2 : 0];
  const uint8_t* __restrict r3 = rows[N > 3 ? 3 : 0];
  const int32_t w0 = weights[0], w1 = N > 1 ? weights[1] : 0, w2 = N > 2 ? weights[2] : 0, w3 = N > 3 ? weights[3] : 0;
  for (size_t j = 0; j < n; ++j) {
    int32_t v = (kOne >> 1) + w0 * r0[j];
    if constexpr (N > 1) v += w1 * r1[j];
    if constexpr (N > 2) v += w2 * r2[j];
    if constexpr (N > 3) v += w3 * r3[j];
    v >>= kBits;
    out[j] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
  }
}

[[gnu::always_inline]] inline void BlendRows(const uint8_t* const* rows, const int16_t* weights, int taps,
                                             uint8_t* __restrict out, size_t n, int32_t* __restrict acc) {
  switch (taps) {
    case 1:
      return BlendFewRows<1>(rows, weights, out, n);
    case 2:
      return BlendFewRows<2>(rows, weights, out, n);
    case 3:
      return BlendFewRows<3>(rows, weights, out, n);
    case 4:
      return BlendFewRows<4>(rows, weights, out, n);
    default:
      break;
  }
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

// One plane halved across, down or both, each sample the mean of the 2 or 2 x 2 samples it covers (a
// last odd row or column is dropped).
void HalvedPlane(const SamplePlane& source, bool across, bool down, SamplePlane& out) {
  const int w = across ? source.width / 2 : source.width, h = down ? source.height / 2 : source.height;
  out.Reshape(w, h);
  for (int y = 0; y < h; ++y) {
    const uint8_t* __restrict a = source.Row(down ? 2 * y : y);
    const uint8_t* __restrict b = source.Row(down ? 2 * y + 1 : y);
    uint8_t* __restrict d = out.Row(y);
    if (across && down)
      for (int x = 0; x < w; ++x) d[x] = uint8_t((a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 2) >> 2);
    else if (across)
      for (int x = 0; x < w; ++x) d[x] = uint8_t((a[2 * x] + a[2 * x + 1] + 1) >> 1);
    else
      for (int x = 0; x < w; ++x) d[x] = uint8_t((a[x] + b[x] + 1) >> 1);
  }
}

// The taps of a colour plane in one direction. The colour image of a page is scaled as if each colour
// sample were repeated over the `sourceStep` luma samples it covers, the luma taps applied, and each
// target colour sample taken as the mean of the `targetStep` luma samples it covers (as the JPEG
// encoder averages them): one linear map from source colour samples to target ones, which this
// builds from the luma taps. Colour stays centred on its luma samples, and the planes give the
// pictures the colour image gives.
void ComputeColourTaps(const Taps& luma, int lumaTarget, int sourceStep, int sourceSize, int targetStep, int targetSize,
                       Taps& t) {
  // The luma taps are known by what they were made from.
  const std::array<int, 7> made{2,          luma.made[1], luma.made[2], lumaTarget, sourceStep * 100000 + targetStep,
                                sourceSize, targetSize};
  if (luma.made[0] == 1 && t.made == made) return;
  t.made = {};
  struct Reach {
    int lo = 0;
    std::vector<double> w;
  };
  thread_local std::vector<Reach> reach;
  reach.resize(size_t(targetSize));
  int taps = 1;
  for (int j = 0; j < targetSize; ++j) {
    Reach& r = reach[size_t(j)];
    const int from = j * targetStep, to = std::min(from + targetStep, lumaTarget);
    int lo = sourceSize, hi = 0;
    for (int i = from; i < to; ++i) {
      lo = std::min(lo, std::min(luma.first[size_t(i)] / sourceStep, sourceSize - 1));
      hi = std::max(hi, std::min((luma.first[size_t(i)] + luma.taps - 1) / sourceStep, sourceSize - 1));
    }
    if (lo > hi) lo = hi = std::min(j, sourceSize - 1);  // no luma sample under it: a source edge
    r.lo = lo;
    r.w.assign(size_t(hi - lo + 1), 0.0);
    for (int i = from; i < to; ++i)
      for (int k = 0; k < luma.taps; ++k) {
        const int c = std::min((luma.first[size_t(i)] + k) / sourceStep, sourceSize - 1);
        r.w[size_t(c - lo)] += luma.weights[size_t(i) * size_t(luma.taps) + size_t(k)];
      }
    taps = std::max(taps, hi - lo + 1);
  }
  t.taps = std::min(taps, sourceSize);
  t.first.assign(size_t(targetSize), 0);
  t.weights.assign(size_t(targetSize) * size_t(t.taps), 0);
  for (int j = 0; j < targetSize; ++j) {
    const Reach& r = reach[size_t(j)];
    const int first = std::clamp(r.lo, 0, sourceSize - t.taps);
    double sum = 0;
    for (double w : r.w) sum += w;
    int16_t* out = t.weights.data() + size_t(j) * size_t(t.taps);
    int total = 0, largest = 0;
    for (size_t k = 0; k < r.w.size(); ++k) {
      const int at = r.lo + int(k) - first;
      if (at < 0 || at >= t.taps) continue;
      out[at] = int16_t(out[at] + std::lround(sum > 0 ? r.w[k] / sum * kOne : 0));
    }
    for (int k = 0; k < t.taps; ++k) {
      total += out[k];
      if (out[k] > out[largest]) largest = k;
    }
    out[largest] = int16_t(out[largest] + kOne - total);
    t.first[size_t(j)] = first;
  }
  if (luma.made[0] == 1) t.made = made;
}

// Output samples `from` to `width` of a row of a plane's horizontal pass; N taps, 0 for "as many as the
// table says".
template <int N>
[[gnu::always_inline]] inline void BlendSamples(const uint8_t* __restrict s, const Taps& table, int from, int width,
                                                uint8_t* __restrict d) {
  const int taps = N > 0 ? N : table.taps;
  const int* __restrict first = table.first.data();
  const int16_t* __restrict w = table.weights.data() + size_t(from) * size_t(taps);
  for (int x = from; x < width; ++x, w += taps) {
    const uint8_t* __restrict p = s + first[x];
    int32_t v = kOne >> 1;
    for (int k = 0; k < taps; ++k) v += int32_t(w[k]) * p[k];
    v >>= kBits;
    d[x] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
  }
}

#if defined(__SSE2__)
// Four output samples from their taps' four source samples each (16 bytes, in output order) and their
// four weights each (zero past a sample's taps), summed in pairs by one instruction.
[[gnu::always_inline]] inline void StoreFourTapSums(__m128i samples, const int16_t* weights, uint8_t* d) {
  const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi32(kOne >> 1);
  const __m128i w01 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights));
  const __m128i w23 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 8));
  const __m128 p01 = _mm_castsi128_ps(_mm_madd_epi16(_mm_unpacklo_epi8(samples, zero), w01));
  const __m128 p23 = _mm_castsi128_ps(_mm_madd_epi16(_mm_unpackhi_epi8(samples, zero), w23));
  const __m128i pairsA = _mm_castps_si128(_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0)));
  const __m128i pairsB = _mm_castps_si128(_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1)));
  const __m128i sum = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(pairsA, pairsB), half), kBits);
  const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(sum, sum), zero);
  const uint32_t out = uint32_t(_mm_cvtsi128_si32(bytes));
  std::memcpy(d, &out, 4);
}
#endif

// A plane's horizontal pass with at most four taps, four output samples at a time: each takes the four
// source samples from its first as 16-bit values, multiplied by its four weights (zero past its taps)
// and summed in pairs by one instruction. `s` must be readable three samples past its end. Returns how
// many samples it made (a multiple of four); the caller makes the rest.
int BlendFourTaps(const uint8_t* s, const int* first, const int16_t* weights4, int width, uint8_t* d) {
  int x = 0;
#if defined(__SSE2__)
  for (; x + 4 <= width; x += 4) {
    uint32_t a, b, c, e;
    std::memcpy(&a, s + first[x], 4);
    std::memcpy(&b, s + first[x + 1], 4);
    std::memcpy(&c, s + first[x + 2], 4);
    std::memcpy(&e, s + first[x + 3], 4);
    const __m128i samples = _mm_setr_epi32(int(a), int(b), int(c), int(e));
    StoreFourTapSums(samples, weights4 + 4 * x, d + x);
  }
#else
  (void)s, (void)first, (void)weights4, (void)width, (void)d;
#endif
  return x;
}

#if defined(TL_SHUFFLED_TAPS)
// The same sums as BlendFourTaps, the four outputs' source samples gathered from one 16-byte load by
// one byte shuffle instead of four loads: `masks` holds, for each four outputs from x, the offsets of
// their taps from first[x] (PrepareShuffledTaps). `s` must be readable 16 samples past first[x].
__attribute__((target("ssse3"))) int BlendFourTapsShuffled(const uint8_t* s, const int* first, const int16_t* weights4,
                                                           const uint8_t* masks, int width, uint8_t* d) {
  int x = 0;
  for (; x + 4 <= width; x += 4) {
    const __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + first[x]));
    const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(masks + 4 * x));
    const __m128i samples = _mm_shuffle_epi8(source, mask);
    StoreFourTapSums(samples, weights4 + 4 * x, d + x);
  }
  return x;
}

// BlendFourTapsShuffled eight outputs at a time: two groups of four, one in each half of the registers
// (the byte shuffle and the pair sums stay within their half).
__attribute__((target("avx2"))) int BlendEightTapsShuffled(const uint8_t* s, const int* first, const int16_t* weights4,
                                                           const uint8_t* masks, int width, uint8_t* d) {
  const __m256i zero = _mm256_setzero_si256(), half = _mm256_set1_epi32(kOne >> 1);
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    const __m256i source =
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + first[x]))),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + first[x + 4])), 1);
    const __m256i mask = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(masks + 4 * x));
    const __m256i samples = _mm256_shuffle_epi8(source, mask);
    const int16_t* w = weights4 + 4 * x;
    const __m256i wLow =
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w))),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 16)), 1);
    const __m256i wHigh =
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 8))),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 24)), 1);
    const __m256 pLow = _mm256_castsi256_ps(_mm256_madd_epi16(_mm256_unpacklo_epi8(samples, zero), wLow));
    const __m256 pHigh = _mm256_castsi256_ps(_mm256_madd_epi16(_mm256_unpackhi_epi8(samples, zero), wHigh));
    const __m256i pairsA = _mm256_castps_si256(_mm256_shuffle_ps(pLow, pHigh, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m256i pairsB = _mm256_castps_si256(_mm256_shuffle_ps(pLow, pHigh, _MM_SHUFFLE(3, 1, 3, 1)));
    const __m256i sum = _mm256_srai_epi32(_mm256_add_epi32(_mm256_add_epi32(pairsA, pairsB), half), kBits);
    const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(sum, sum), zero);
    const uint32_t a = uint32_t(_mm_cvtsi128_si32(_mm256_castsi256_si128(bytes)));
    const uint32_t b = uint32_t(_mm_cvtsi128_si32(_mm256_extracti128_si256(bytes, 1)));
    std::memcpy(d + x, &a, 4);
    std::memcpy(d + x + 4, &b, 4);
  }
  return x + BlendFourTapsShuffled(s, first + x, weights4 + 4 * x, masks + 4 * x, width - x, d + x);
}

bool CanShuffle() {
  static const bool can = __builtin_cpu_supports("ssse3");
  return can;
}

bool CanShuffleEight() {
  static const bool can = __builtin_cpu_supports("avx2");
  return can;
}
#endif

// The shuffle masks of BlendFourTapsShuffled for every four outputs; false (and no masks) when the
// taps of four outputs span more than 16 samples or the processor has no byte shuffle.
bool PrepareShuffledTaps(const Taps& tx, int width, std::vector<uint8_t>& masks) {
#if defined(TL_SHUFFLED_TAPS)
  if (!CanShuffle()) return false;
  masks.assign(size_t(width / 4) * 16, 0);
  for (int x = 0; x + 4 <= width; x += 4)
    for (int k = 0; k < 4; ++k) {
      const int offset = tx.first[size_t(x + k)] - tx.first[size_t(x)];
      if (offset < 0 || offset + 3 > 15) return false;
      for (int j = 0; j < 4; ++j) masks[size_t(x + k) * 4 + size_t(j)] = uint8_t(offset + j);
    }
  return true;
#else
  (void)tx, (void)width, (void)masks;
  return false;
#endif
}

// A plane's filter from a source width to a target width (taps across `tx`, down `ty`), prepared once
// for all its rows, with its scratch rows.
struct PlaneFilter {
  const Taps* tx = nullptr;
  const Taps* ty = nullptr;
  int sourceWidth = 0, width = 0;
  bool fourTaps = false, shuffled = false;
  std::vector<uint8_t> middle;
  std::vector<int32_t> acc;
  std::vector<int16_t> weights4;
  std::vector<uint8_t> masks;
  std::array<int, 7> madeFrom{};  // the taps across the weights were laid out from

  void Prepare(int sourceWidthIn, const Taps& across, const Taps& down, int widthIn) {
    tx = &across;
    ty = &down;
    const bool same =
        across.made[0] != 0 && across.made == madeFrom && sourceWidth == sourceWidthIn && width == widthIn;
    sourceWidth = sourceWidthIn;
    width = widthIn;
    if (same) return;
    madeFrom = across.made;
    // Four taps may read up to 16 samples from their first.
    middle.resize(size_t(sourceWidth) + 16);
    acc.resize(size_t(sourceWidth));
    fourTaps = tx->taps <= 4;
    if (fourTaps) {
      weights4.assign(size_t(width) * 4, 0);
      for (int x = 0; x < width; ++x)
        for (int k = 0; k < tx->taps; ++k)
          weights4[size_t(x) * 4 + size_t(k)] = tx->weights[size_t(x) * size_t(tx->taps) + size_t(k)];
    }
    shuffled = fourTaps && PrepareShuffledTaps(*tx, width, masks);
  }
};

// Output row `y` of a plane from its source rows ty.first[y] onwards (`rows`, one per tap down): first
// down (whole rows: fast) and then across, so the row between the passes stays in the cache.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void
FilterRow(PlaneFilter& f, const uint8_t* const* rows, int y, uint8_t* d) {
  const Taps& tx = *f.tx;
  const Taps& ty = *f.ty;
  const int width = f.width;
  uint8_t* s = f.middle.data();
  BlendRows(rows, ty.weights.data() + size_t(y) * size_t(ty.taps), ty.taps, s, size_t(f.sourceWidth), f.acc.data());
  int done = 0;
#if defined(TL_SHUFFLED_TAPS)
  if (f.shuffled)
    done = CanShuffleEight() ? BlendEightTapsShuffled(s, tx.first.data(), f.weights4.data(), f.masks.data(), width, d)
                             : BlendFourTapsShuffled(s, tx.first.data(), f.weights4.data(), f.masks.data(), width, d);
#endif
  if (f.fourTaps && !f.shuffled) done = BlendFourTaps(s, tx.first.data(), f.weights4.data(), width, d);
  switch (tx.taps) {
    case 1:
      BlendSamples<1>(s, tx, done, width, d);
      break;
    case 2:
      BlendSamples<2>(s, tx, done, width, d);
      break;
    case 3:
      BlendSamples<3>(s, tx, done, width, d);
      break;
    case 4:
      BlendSamples<4>(s, tx, done, width, d);
      break;
    default:
      BlendSamples<0>(s, tx, done, width, d);
      break;
  }
}

void FilteredPlane(const SamplePlane& source, const Taps& tx, const Taps& ty, int width, int height, SamplePlane& out) {
  thread_local PlaneFilter filter;
  filter.Prepare(source.width, tx, ty, width);
  std::vector<const uint8_t*> rows(size_t(ty.taps));
  out.Reshape(width, height);
  for (int y = 0; y < height; ++y) {
    for (int k = 0; k < ty.taps; ++k)
      rows[size_t(k)] = source.Row(std::min(ty.first[size_t(y)] + k, source.height - 1));
    FilterRow(filter, rows.data(), y, out.Row(y));
  }
}

void CopyPlane(const SamplePlane& source, SamplePlane& out) {
  out.Reshape(source.width, source.height);
  for (int y = 0; y < source.height; ++y) std::memcpy(out.Row(y), source.Row(y), size_t(source.width));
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

void ScalePagePlanesInto(const YCbCrImage& source, int width, int height, YCbCrImage& out, int colourStep) {
  if (source.y.width <= 0 || source.y.height <= 0) throw ImageError("Cannot scale an empty image");
  if (width <= 0 || height <= 0) throw ImageError("Cannot scale an image to an empty size");
  if (&source == &out) throw ImageError("Cannot scale an image into itself");
  if (colourStep != 1 && colourStep != 2) throw ImageError("Colour planes are kept at full or half size");
  const bool grey = source.Grey();
  // Halved as the colour image would be: the luma plane by 2 x 2 means; a colour plane at half the luma
  // size in a direction then simply matches the halved luma there, else it is halved too.
  thread_local YCbCrImage halves[2];
  const SamplePlane *y = &source.y, *cb = &source.cb, *cr = &source.cr;
  int stepX = source.chromaX, stepY = source.chromaY;
  for (int i = 0; y->width >= 2 * width && y->height >= 2 * height; i ^= 1) {
    YCbCrImage& half = halves[i];
    HalvedPlane(*y, true, true, half.y);
    y = &half.y;
    if (!grey && (stepX == 1 || stepY == 1)) {
      HalvedPlane(*cb, stepX == 1, stepY == 1, half.cb);
      HalvedPlane(*cr, stepX == 1, stepY == 1, half.cr);
      cb = &half.cb;
      cr = &half.cr;
    }
    stepX = 1;
    stepY = 1;
  }

  thread_local Taps lumaX, lumaY, colourX, colourY;
  ComputeTaps(y->width, width, lumaX);
  ComputeTaps(y->height, height, lumaY);
  if (y->width == width && y->height == height)
    CopyPlane(*y, out.y);
  else
    FilteredPlane(*y, lumaX, lumaY, width, height, out.y);
  out.chromaX = out.chromaY = colourStep;
  if (grey) {
    out.cb.width = out.cb.height = out.cr.width = out.cr.height = 0;
    return;
  }
  const platform::ImageSize colour = platform::ChromaSize({width, height}, colourStep, colourStep);
  ComputeColourTaps(lumaX, width, stepX, cb->width, colourStep, colour.width, colourX);
  ComputeColourTaps(lumaY, height, stepY, cb->height, colourStep, colour.height, colourY);
  FilteredPlane(*cb, colourX, colourY, colour.width, colour.height, out.cb);
  FilteredPlane(*cr, colourX, colourY, colour.width, colour.height, out.cr);
}

// One plane scaled from a ring of its last source rows.
struct TPlaneBandScaler::State {
  struct PlaneStream {
    Taps tx, ty;
    PlaneFilter filter;
    SamplePlane ring;  // source row r in ring row r % ringRows
    int ringRows = 0, sourceHeight = 0, next = 0;
    SamplePlane* out = nullptr;
    std::vector<const uint8_t*> rows;

    // Rows a band of the decoder writes at most (two rows of blocks), and the rows a pending output row
    // may still need from the band before: the ring never overwrites a row still to be used.
    void Prepare(platform::ImageSize source, int width, int height, SamplePlane& target) {
      filter.Prepare(source.width, tx, ty, width);
      sourceHeight = source.height;
      ringRows = 16 + ty.taps + 8;
      ring.Reshape(source.width, ringRows);
      target.Reshape(width, height);
      out = &target;
      next = 0;
      rows.resize(size_t(ty.taps));
    }
    // Makes every output row whose source rows are among the first `available`.
    void Emit(int available) {
      while (next < out->height) {
        const int first = ty.first[size_t(next)];
        if (std::min(first + ty.taps - 1, sourceHeight - 1) >= available) break;
        for (int k = 0; k < ty.taps; ++k) rows[size_t(k)] = ring.Row(std::min(first + k, sourceHeight - 1) % ringRows);
        FilterRow(filter, rows.data(), next, out->Row(next));
        ++next;
      }
    }
    bool Done() const { return next == out->height; }
  };

  int width = 0, height = 0, colourStep = 2;
  YCbCrImage* out = nullptr;
  platform::ImageSize source;
  bool grey = false, begun = false, whole = false;
  YCbCrImage wholeImage;  // an image to be halved first
  PlaneStream planes[3];
};

TPlaneBandScaler::TPlaneBandScaler() : state_(std::make_unique<State>()) {}
TPlaneBandScaler::~TPlaneBandScaler() = default;

void TPlaneBandScaler::Start(int width, int height, YCbCrImage& out, int colourStep) {
  if (width <= 0 || height <= 0) throw ImageError("Cannot scale an image to an empty size");
  if (colourStep != 1 && colourStep != 2) throw ImageError("Colour planes are kept at full or half size");
  State& s = *state_;
  s.width = width;
  s.height = height;
  s.colourStep = colourStep;
  s.out = &out;
  s.begun = false;
}

platform::ImageSize TPlaneBandScaler::SourceSize() const { return state_->source; }

int TPlaneBandScaler::LumaRowsMade() const {
  const State& s = *state_;
  return s.whole || !s.out ? 0 : s.planes[0].next;
}

int TPlaneBandScaler::ChromaRowsMade() const {
  const State& s = *state_;
  return s.whole || !s.out || s.grey ? 0 : std::min(s.planes[1].next, s.planes[2].next);
}

void TPlaneBandScaler::Begin(platform::ImageSize size, int chromaX, int chromaY, bool grey) {
  State& s = *state_;
  if (!s.out) throw ImageError("The scaler has no target");
  if (size.width <= 0 || size.height <= 0) throw ImageError("Cannot scale an empty image");
  s.source = size;
  s.grey = grey;
  s.begun = true;
  s.whole = size.width >= 2 * s.width && size.height >= 2 * s.height;
  if (s.whole) {
    s.wholeImage.Reshape(size, chromaX, chromaY, grey);
    return;
  }
  // As ScalePagePlanesInto scales an image it does not halve.
  YCbCrImage& out = *s.out;
  State::PlaneStream& luma = s.planes[0];
  ComputeTaps(size.width, s.width, luma.tx);
  ComputeTaps(size.height, s.height, luma.ty);
  luma.Prepare(size, s.width, s.height, out.y);
  out.chromaX = out.chromaY = s.colourStep;
  if (grey) {
    out.cb.width = out.cb.height = out.cr.width = out.cr.height = 0;
    return;
  }
  const platform::ImageSize chroma = platform::ChromaSize(size, chromaX, chromaY);
  const platform::ImageSize colour = platform::ChromaSize({s.width, s.height}, s.colourStep, s.colourStep);
  for (int c = 1; c < 3; ++c) {
    State::PlaneStream& p = s.planes[c];
    ComputeColourTaps(luma.tx, s.width, chromaX, chroma.width, s.colourStep, colour.width, p.tx);
    ComputeColourTaps(luma.ty, s.height, chromaY, chroma.height, s.colourStep, colour.height, p.ty);
    p.Prepare(chroma, colour.width, colour.height, c == 1 ? out.cb : out.cr);
  }
}

uint8_t* TPlaneBandScaler::RowFor(int plane, int row) {
  State& s = *state_;
  if (s.whole) return s.wholeImage.Plane(plane).Row(row);
  State::PlaneStream& p = s.planes[plane];
  return p.ring.Row(row % p.ringRows);
}

void TPlaneBandScaler::Decoded(int lumaRows, int chromaRows) {
  State& s = *state_;
  if (s.whole) return;
  s.planes[0].Emit(lumaRows);
  if (s.grey) return;
  s.planes[1].Emit(chromaRows);
  s.planes[2].Emit(chromaRows);
}

void TPlaneBandScaler::Finish() {
  State& s = *state_;
  if (!s.begun) throw ImageError("No image was decoded");
  s.begun = false;
  if (s.whole) {
    ScalePagePlanesInto(s.wholeImage, s.width, s.height, *s.out, s.colourStep);
    return;
  }
  const bool done = s.planes[0].Done() && (s.grey || (s.planes[1].Done() && s.planes[2].Done()));
  if (!done) throw ImageError("The image ended before its last rows");
}
