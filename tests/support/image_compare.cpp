#include "image_compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace testenv {

namespace {

constexpr int kInkBelowWhite = 32;

bool Inked(uint32_t pixel) {
  const int darkest = std::min({int((pixel >> 16) & 0xFF), int((pixel >> 8) & 0xFF), int(pixel & 0xFF)});
  return darkest < 255 - kInkBelowWhite;
}

}  // namespace

double Psnr(const platform::Bitmap& a, const platform::Bitmap& b) {
  EXPECT_EQ(a.Width(), b.Width());
  EXPECT_EQ(a.Height(), b.Height());
  if (a.Width() != b.Width() || a.Height() != b.Height()) return 0;
  using platform::PixelFormat;
  const platform::Bitmap x = a.Format() == PixelFormat::Bgr24 ? a : a.ConvertTo(PixelFormat::Bgr24);
  const platform::Bitmap y = b.Format() == PixelFormat::Bgr24 ? b : b.ConvertTo(PixelFormat::Bgr24);
  double sum = 0;
  for (int row = 0; row < x.Height(); ++row)
    for (int i = 0; i < x.Width() * 3; ++i) {
      const double d = double(x.Scanline(row)[i]) - double(y.Scanline(row)[i]);
      sum += d * d;
    }
  const double samples = double(x.Width()) * x.Height() * 3;
  if (sum == 0 || samples == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 / (sum / samples));
}

InkCoverage CompareInk(const platform::Bitmap& ours, const platform::Bitmap& judge) {
  const int w = std::min(ours.Width(), judge.Width()), h = std::min(ours.Height(), judge.Height());
  InkCoverage result;
  if (w <= 0 || h <= 0) {
    for (int y = 0; y < judge.Height(); ++y)
      for (int x = 0; x < judge.Width(); ++x) result.judgeInk += Inked(judge.GetPixel(x, y));
    return result;
  }
  std::vector<char> ink(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ink[size_t(y) * size_t(w) + size_t(x)] = Inked(ours.GetPixel(x, y));
  const auto oursNear = [&](int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = x + dx, ny = y + dy;
        if (nx >= 0 && ny >= 0 && nx < w && ny < h && ink[size_t(ny) * size_t(w) + size_t(nx)]) return true;
      }
    return false;
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!Inked(judge.GetPixel(x, y))) continue;
      ++result.judgeInk;
      result.covered += oursNear(x, y);
    }
  return result;
}

::testing::AssertionResult InkWhereJudgeHasInk(const platform::Bitmap& ours, const platform::Bitmap& judge,
                                               double least) {
  const InkCoverage ink = CompareInk(ours, judge);
  auto result = ink.Share() >= least ? ::testing::AssertionSuccess() : ::testing::AssertionFailure();
  return result << "ours inks " << ink.covered << " of the judge's " << ink.judgeInk << " inked pixels ("
                << std::lround(ink.Share() * 100) << " %, at least " << std::lround(least * 100) << " % asked)";
}

::testing::AssertionResult LooksLike(const platform::Bitmap& ours, const platform::Bitmap& judge, double leastDb,
                                     double leastInk) {
  if (ours.Empty()) return ::testing::AssertionFailure() << "ours is missing";
  if (judge.Empty()) return ::testing::AssertionFailure() << "the judge drew nothing";
  if (ours.Width() != judge.Width() || ours.Height() != judge.Height())
    return ::testing::AssertionFailure() << "ours " << ours.Width() << " x " << ours.Height() << ", the judge's "
                                         << judge.Width() << " x " << judge.Height();
  const double psnr = Psnr(ours, judge);
  const ::testing::AssertionResult ink = InkWhereJudgeHasInk(ours, judge, leastInk);
  auto result = psnr >= leastDb && ink ? ::testing::AssertionSuccess() : ::testing::AssertionFailure();
  return result << psnr << " dB against the judge (at least " << leastDb << " asked); " << ink.message();
}

}  // namespace testenv
