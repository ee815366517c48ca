// The generic region and generic refinement decoding procedures of TJBIG2Bitmap.
#include <algorithm>
#include <vector>

#include "pdf/codecs/jbig2/EJBIG2Error.h"
#include "pdf/codecs/jbig2/TArithmeticDecoder.h"
#include "pdf/codecs/jbig2/TJBIG2Bitmap.h"
#include "pdf/codecs/jbig2/TMMRDecoder.h"

namespace {

// Contexts in which the typical-prediction flag of a row is coded: the context of a pixel whose
// neighbourhood shows the pattern the standard fixes for each template.
// Template 0 orders its context by position (row y - 2 from x - 2 to x + 2, row y - 1 from x - 3 to x + 3,
// then the current row), whichever of its pixels are adaptive: with the usual adaptive pixels the
// context then slides along by one shift and two new bits a pixel.
constexpr uint32_t kGenericTypicalContext[4] = {0x9B25, 0x079A, 0x0E3, 0x18B};
constexpr uint32_t kRefinementTypicalContext[2] = {0x040, 0x008};

// The fixed part of a template's context as three windows sliding along the two rows above and the
// current row: each holds `bits` pixels ending `lead` pixels right of the current one (the current
// row's window ends just left of it), and sits at `shift` in the context. The adaptive pixels take the
// low bits.
struct GenericLayout {
  int bits2, lead2, shift2;
  int bits1, lead1, shift1;
  int bits0, shift0;
  int adaptive;
};
constexpr GenericLayout kGenericLayout[4] = {
    {3, 1, 13, 5, 2, 8, 4, 4, 4},
    {4, 2, 9, 5, 2, 4, 3, 1, 1},
    {3, 1, 7, 4, 1, 3, 2, 1, 1},
    {0, 0, 0, 5, 1, 5, 4, 1, 1},
};

// Rows are padded this far with 0 on both sides: every adaptive pixel a file can place (offsets
// -128..127) in the rows the windows read is then a plain array read.
constexpr int kGenericPad = 130;

// Nominal: the adaptive pixels stand where the template's usual ones do (for template 0 all four;
// for the others the one pixel right of the row-above window), so they come from the windows too.
template <int T, bool Nominal>
void DecodeGenericRows(TJBIG2Bitmap& bitmap, TArithmeticDecoder& ad, TArithmeticDecoderStats& stats,
                       bool typicalPrediction, const TJBIG2Bitmap* skip, const int atX[4], const int atY[4]) {
  constexpr GenericLayout L = kGenericLayout[T];
  constexpr uint32_t mask2 = (1u << L.bits2) - 1, mask1 = (1u << L.bits1) - 1, mask0 = (1u << L.bits0) - 1;
  // The windows widened by the nominal adaptive pixels: template 0 by one pixel each side in both
  // rows above, the others by one pixel right in the row above.
  constexpr int wide2 = T == 0 ? 1 : 0, wideLeft1 = T == 0 ? 1 : 0;
  constexpr int bits2 = L.bits2 + 2 * wide2, bits1 = L.bits1 + wideLeft1 + 1;
  constexpr int lead2 = L.lead2 + wide2, lead1 = L.lead1 + 1;
  constexpr uint32_t wideMask2 = (1u << bits2) - 1, wideMask1 = (1u << bits1) - 1;
  const int width = bitmap.Width(), height = bitmap.Height();
  const size_t lineSize = static_cast<size_t>(width) + 2 * kGenericPad;
  std::vector<uint8_t> lineA(lineSize, 0), lineB(lineSize, 0), lineC(lineSize, 0);
  uint8_t* above2 = lineA.data() + kGenericPad;
  uint8_t* above1 = lineB.data() + kGenericPad;
  uint8_t* line = lineC.data() + kGenericPad;
  int ltp = 0;
  // The coder's registers and the context table stay local for the whole bitmap (nothing in the loop
  // throws); the registers go back to the coder at the end.
  TArithmeticDecoder::Registers r = ad.GetRegisters();
  uint8_t* const contexts = stats.Data();
  for (int y = 0; y < height; ++y) {
    std::swap(above2, above1);
    std::swap(above1, line);  // every pixel of the new line is written below, none read before
    if (typicalPrediction) {
      if (ad.Decide(r, contexts, kGenericTypicalContext[T])) ltp ^= 1;
      if (ltp) {
        bitmap.CopyRowFrom(y, y - 1);
        std::copy(above1, above1 + width, line);
        continue;
      }
    }
    // Where each adaptive pixel is read: a padded row when it lies in one, else the bitmap itself.
    const uint8_t* atRow[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int k = 0; k < L.adaptive; ++k) {
      if (atX[k] < -128 || atX[k] > 127) continue;
      if (atY[k] == -2) atRow[k] = above2 + atX[k];
      if (atY[k] == -1) atRow[k] = above1 + atX[k];
      if (atY[k] == 0 && atX[k] < 0) atRow[k] = line + atX[k];
    }
    auto adaptive = [&](int k, int x) -> uint32_t {
      return atRow[k] ? atRow[k][x] : static_cast<uint32_t>(bitmap.PixelAt(x + atX[k], y + atY[k]));
    };
    uint32_t w2 = 0, w1 = 0, w0 = 0;
    if constexpr (Nominal) {
      for (int i = lead2 - bits2 + 1; i <= lead2; ++i) w2 = (w2 << 1) | above2[i];
      for (int i = lead1 - bits1 + 1; i <= lead1; ++i) w1 = (w1 << 1) | above1[i];
    } else {
      for (int i = L.lead2 - L.bits2 + 1; i <= L.lead2; ++i) w2 = (w2 << 1) | above2[i];
      for (int i = L.lead1 - L.bits1 + 1; i <= L.lead1; ++i) w1 = (w1 << 1) | above1[i];
    }
    for (int x = 0; x < width; ++x) {
      uint32_t pixel = 0;
      if (!(skip && skip->PixelAt(x, y))) {
        uint32_t cx;
        if constexpr (Nominal && T == 0) {
          cx = w2 << 11 | w1 << 4 | w0;
        } else if constexpr (Nominal) {
          cx = w2 << L.shift2 | (w1 >> 1) << L.shift1 | w0 << L.shift0 | (w1 & 1);
        } else {
          if constexpr (T == 0)
            cx = adaptive(3, x) << 15 | w2 << 12 | adaptive(2, x) << 11 | adaptive(1, x) << 10 | w1 << 5 |
                 adaptive(0, x) << 4 | w0;
          else
            cx = (w2 << L.shift2) | (w1 << L.shift1) | (w0 << L.shift0) | adaptive(0, x);
        }
        pixel = static_cast<uint32_t>(ad.Decide(r, contexts, cx));
      }
      line[x] = static_cast<uint8_t>(pixel);
      if constexpr (Nominal) {
        w2 = ((w2 << 1) | above2[x + lead2 + 1]) & wideMask2;
        w1 = ((w1 << 1) | above1[x + lead1 + 1]) & wideMask1;
      } else {
        w2 = ((w2 << 1) | above2[x + L.lead2 + 1]) & mask2;
        w1 = ((w1 << 1) | above1[x + L.lead1 + 1]) & mask1;
      }
      w0 = ((w0 << 1) | pixel) & mask0;
    }
    bitmap.PackRow(y, line);
  }
  ad.SetRegisters(r);
}

// Template 0 with its usual adaptive pixels and nothing skipped, the common case of large pages: reads
// the rows above from the packed bitmap and writes each row packed, eight pixels a byte.
void DecodeTemplate0Packed(TJBIG2Bitmap& bitmap, TArithmeticDecoder& ad, TArithmeticDecoderStats& stats,
                           bool typicalPrediction) {
  const int width = bitmap.Width(), height = bitmap.Height();
  const size_t stride = bitmap.Stride();
  const std::vector<uint8_t> zeros(stride, 0);
  int ltp = 0;
  TArithmeticDecoder::Registers r = ad.GetRegisters();
  uint8_t* const contexts = stats.Data();
  const int wholeBytes = width >> 3;
  const int tailPixels = width & 7;
  for (int y = 0; y < height; ++y) {
    if (typicalPrediction) {
      if (ad.Decide(r, contexts, kGenericTypicalContext[0])) ltp ^= 1;
      if (ltp) {
        bitmap.CopyRowFrom(y, y - 1);
        continue;
      }
    }
    const uint8_t* above1 = y >= 1 ? bitmap.PackedRow(y - 1) : zeros.data();
    const uint8_t* above2 = y >= 2 ? bitmap.PackedRow(y - 2) : zeros.data();
    uint8_t* out = bitmap.MutablePackedRow(y);
    // The row above from x - 3 to x + 3 and the one above it from x - 2 to x + 2, at x = 0.
    uint32_t cx = ((static_cast<uint32_t>(above2[0]) >> 5) & 7) << 11 | ((static_cast<uint32_t>(above1[0]) >> 4) & 15)
                                                                            << 4;
    // Each step drops the leftmost pixel of every window, shifts the rest and brings in the new pixel
    // of each row: the row above at x + 4, the one above that at x + 3.
    auto step = [&](uint32_t pixel, uint32_t next1, uint32_t next2) {
      cx = ((cx & 0x7BF7) << 1) | pixel | next1 << 4 | next2 << 11;
    };
    for (int i = 0; i < wholeBytes; ++i) {
      const bool more = static_cast<size_t>(i) + 1 < stride;
      // Bits 15 to 8: this byte of the row; bits 7 to 0: the next one (0 past the row).
      const uint32_t w1 = static_cast<uint32_t>(above1[i]) << 8 | (more ? above1[i + 1] : 0u);
      const uint32_t w2 = static_cast<uint32_t>(above2[i]) << 8 | (more ? above2[i + 1] : 0u);
      uint32_t byte = 0;
#pragma GCC unroll 8
      for (int k = 0; k < 8; ++k) {
        const uint32_t pixel = static_cast<uint32_t>(ad.Decide(r, contexts, cx));
        byte = byte << 1 | pixel;
        step(pixel, (w1 >> (11 - k)) & 1, (w2 >> (12 - k)) & 1);
      }
      out[i] = static_cast<uint8_t>(byte);
    }
    if (tailPixels) {
      const uint32_t w1 = static_cast<uint32_t>(above1[wholeBytes]) << 8;
      const uint32_t w2 = static_cast<uint32_t>(above2[wholeBytes]) << 8;
      uint32_t byte = 0;
      for (int k = 0; k < tailPixels; ++k) {
        const uint32_t pixel = static_cast<uint32_t>(ad.Decide(r, contexts, cx));
        byte = byte << 1 | pixel;
        step(pixel, (w1 >> (11 - k)) & 1, (w2 >> (12 - k)) & 1);
      }
      out[wholeBytes] = static_cast<uint8_t>(byte << (8 - tailPixels));
    }
  }
  ad.SetRegisters(r);
}

template <int T>
void DecodeGenericTemplate(TJBIG2Bitmap& bitmap, TArithmeticDecoder& ad, TArithmeticDecoderStats& stats,
                           bool typicalPrediction, const TJBIG2Bitmap* skip, const int atX[4], const int atY[4]) {
  constexpr GenericLayout L = kGenericLayout[T];
  const bool nominal = T == 0 ? atX[0] == 3 && atY[0] == -1 && atX[1] == -3 && atY[1] == -1 && atX[2] == 2 &&
                                    atY[2] == -2 && atX[3] == -2 && atY[3] == -2
                              : atX[0] == L.lead1 + 1 && atY[0] == -1;
  if constexpr (T == 0) {
    if (nominal && !skip) {
      DecodeTemplate0Packed(bitmap, ad, stats, typicalPrediction);
      return;
    }
  }
  if (nominal)
    DecodeGenericRows<T, true>(bitmap, ad, stats, typicalPrediction, skip, atX, atY);
  else
    DecodeGenericRows<T, false>(bitmap, ad, stats, typicalPrediction, skip, atX, atY);
}

// Sets pixels from .. to - 1 of a packed row.
void SetRun(uint8_t* row, int from, int to) {
  const int first = from >> 3, last = (to - 1) >> 3;
  const uint8_t head = static_cast<uint8_t>(0xFFu >> (from & 7));
  const uint8_t tail = static_cast<uint8_t>(0xFF00u >> (((to - 1) & 7) + 1));
  if (first == last) {
    row[first] = static_cast<uint8_t>(row[first] | (head & tail));
    return;
  }
  row[first] = static_cast<uint8_t>(row[first] | head);
  std::fill(row + first + 1, row + last, uint8_t{0xFF});
  row[last] = static_cast<uint8_t>(row[last] | tail);
}

}  // namespace

void TJBIG2Bitmap::DecodeGeneric(bool useMMR, int templateId, bool typicalPrediction, bool useSkip,
                                 const TJBIG2Bitmap* skip, const int atX[4], const int atY[4],
                                 long long mmrDataLength) {
  if (useMMR) {
    DecodeGenericMMR(mmrDataLength);
    return;
  }
  // A bitmap without pixels codes nothing: no row of it has a pixel to predict, and nothing reads the
  // coder after such a bitmap before the next bitmap or segment sets it up again.
  if (width_ == 0 || height_ == 0) return;
  if (!arithmetic_) throw EJBIG2Error("no arithmetic decoder");
  TArithmeticDecoder& ad = *arithmetic_;
  TArithmeticDecoderStats& stats = ad.GenericStats();
  templateId &= 3;
  const uint32_t statsSize = static_cast<uint32_t>(stats.Size());
  if (statsSize < (templateId == 0 ? 65536u : templateId == 1 ? 8192u : 1024u))
    throw EJBIG2Error("generic contexts not prepared");
  switch (templateId) {
    case 0:
      DecodeGenericTemplate<0>(*this, ad, stats, typicalPrediction, useSkip ? skip : nullptr, atX, atY);
      break;
    case 1:
      DecodeGenericTemplate<1>(*this, ad, stats, typicalPrediction, useSkip ? skip : nullptr, atX, atY);
      break;
    case 2:
      DecodeGenericTemplate<2>(*this, ad, stats, typicalPrediction, useSkip ? skip : nullptr, atX, atY);
      break;
    default:
      DecodeGenericTemplate<3>(*this, ad, stats, typicalPrediction, useSkip ? skip : nullptr, atX, atY);
      break;
  }
}

void TJBIG2Bitmap::DecodeGenericMMR(long long mmrDataLength) {
  if (!mmr_) throw EJBIG2Error("no MMR decoder");
  TMMRDecoder& mmr = *mmr_;
  mmr.Restart();
  const int w = width_;
  // Changing elements of the reference row and of the row being coded; the row above the first is
  // all white. Entries alternate white-to-black and black-to-white, ended by w.
  std::vector<int> ref = {w, w, w};
  std::vector<int> cur;
  cur.reserve(static_cast<size_t>(w) + 3);
  // Rows without pixels have no changes to code.
  bool damaged = w == 0;
  for (int y = 0; y < height_ && !damaged; ++y) {
    cur.clear();
    int a0 = -1;  // before the first pixel
    size_t base = 0;
    auto findB1 = [&]() {
      while (ref[base] <= a0 && ref[base] < w) ++base;
      size_t b1 = base;
      if ((b1 & 1) != (cur.size() & 1)) ++b1;
      return b1;
    };
    while (a0 < w) {
      int mode = mmr.NextModeCode();
      if (mode == TMMRDecoder::kInvalid) {
        damaged = true;
        break;
      }
      size_t b1 = findB1();
      int b1pos = ref[b1];
      if (mode == TMMRDecoder::kPass) {
        a0 = ref[b1 + 1];
        continue;
      }
      int start = a0 < 0 ? 0 : a0;
      if (mode == TMMRDecoder::kHorizontal) {
        bool white = (cur.size() & 1) == 0;
        long long run1 = 0, run2 = 0, code;
        do run1 += code = white ? mmr.NextWhiteRun() : mmr.NextBlackRun();
        while (code >= 64 && run1 <= w);
        do run2 += code = white ? mmr.NextBlackRun() : mmr.NextWhiteRun();
        while (code >= 64 && run2 <= w);
        int a1 = static_cast<int>(std::min<long long>(start + run1, w));
        int a2 = static_cast<int>(std::min<long long>(a1 + run2, w));
        cur.push_back(a1);
        cur.push_back(a2);
        a0 = a2;
      } else {
        static constexpr int kOffset[] = {0, 0, 0, 1, -1, 2, -2, 3, -3};
        int a1 = b1pos + kOffset[mode];
        if (a1 < start || a1 > w) {  // a change behind a0 or past the row: damaged data
          damaged = true;
          break;
        }
        cur.push_back(a1);
        a0 = a1;
      }
      if (cur.size() > static_cast<size_t>(w) + 2) {
        damaged = true;
        break;
      }
      if (a0 >= w) break;
    }
    // Each black run sets its bits a byte at a time (the bitmap starts all 0).
    uint8_t* row = pixels_.data() + static_cast<size_t>(y) * stride_;
    for (size_t i = 0; i < cur.size(); i += 2) {
      const int from = cur[i];
      const int to = std::min(i + 1 < cur.size() ? cur[i + 1] : w, w);
      if (from < to) SetRun(row, from, to);
    }
    std::swap(ref, cur);
    ref.insert(ref.end(), {w, w, w});
  }
  if (mmrDataLength < 0)
    mmr.FinishUnknownLength();
  else
    mmr.SkipToByteCount(mmrDataLength);
}

void TJBIG2Bitmap::DecodeRefinement(int templateId, bool typicalPrediction, const int atX[2], const int atY[2],
                                    const TJBIG2Bitmap& reference, int dx, int dy) {
  if (!arithmetic_) throw EJBIG2Error("no arithmetic decoder");
  TArithmeticDecoder& ad = *arithmetic_;
  TArithmeticDecoderStats& stats = ad.RefinementStats();
  templateId &= 1;
  if (stats.Size() < (templateId == 0 ? 8192u : 1024u)) throw EJBIG2Error("refinement contexts not prepared");
  if (width_ == 0 || height_ == 0) return;  // nothing to code, as for generic bitmaps
  int ltp = 0;
  for (int y = 0; y < height_; ++y) {
    if (typicalPrediction && ad.DecodeDecision(stats, kRefinementTypicalContext[templateId])) ltp ^= 1;
    for (int x = 0; x < width_; ++x) {
      const int rx = x - dx, ry = y - dy;
      auto d = [&](int ox, int oy) { return static_cast<uint32_t>(PixelAt(x + ox, y + oy)); };
      auto r = [&](int ox, int oy) { return static_cast<uint32_t>(reference.PixelAt(rx + ox, ry + oy)); };
      if (ltp) {
        uint32_t sum = 0;
        for (int oy = -1; oy <= 1; ++oy)
          for (int ox = -1; ox <= 1; ++ox) sum += r(ox, oy);
        if (sum == 0) continue;
        if (sum == 9) {
          SetPixelAt(x, y, 1);
          continue;
        }
      }
      uint32_t cx;
      if (templateId == 0) {
        cx = d(0, -1) << 12 | d(1, -1) << 11 | d(-1, 0) << 10 | r(0, -1) << 9 | r(1, -1) << 8 | r(-1, 0) << 7 |
             r(0, 0) << 6 | r(1, 0) << 5 | r(-1, 1) << 4 | r(0, 1) << 3 | r(1, 1) << 2 | d(atX[0], atY[0]) << 1 |
             r(atX[1], atY[1]);
      } else {
        cx = d(-1, -1) << 9 | d(0, -1) << 8 | d(1, -1) << 7 | d(-1, 0) << 6 | r(0, -1) << 5 | r(-1, 0) << 4 |
             r(0, 0) << 3 | r(1, 0) << 2 | r(0, 1) << 1 | r(1, 1);
      }
      if (ad.DecodeDecision(stats, cx)) SetPixelAt(x, y, 1);
    }
  }
}
