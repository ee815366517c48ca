#pragma once
// Comparing a picture of ours with a judge's picture of the same thing.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/graphics/bitmap.h"

namespace testenv {

// Peak signal-to-noise ratio of two pictures over their blue, green and red samples, in dB: 99 when they
// are equal, 0 (and a test failure) when their sizes differ.
double Psnr(const platform::Bitmap& a, const platform::Bitmap& b);

// Ink is a pixel whose darkest channel lies more than 32 levels below white, the paper of a page. Of
// the judge's inked pixels, how many have ink of ours on them or on a neighbouring pixel (so that
// edges smoothed a pixel apart still count). Pictures of different sizes are compared over the area
// both cover.
struct InkCoverage {
  int64_t judgeInk = 0;  // inked pixels of the judge
  int64_t covered = 0;   // of them, those with ours inked within one pixel
  double Share() const { return judgeInk == 0 ? 1.0 : double(covered) / double(judgeInk); }
};
InkCoverage CompareInk(const platform::Bitmap& ours, const platform::Bitmap& judge);

// Ours has ink where the judge has ink: at least `least` of the judge's inked pixels are covered. A
// blank page (or one that leaves out most of what the judge draws) fails; a judge without ink asks
// nothing.
::testing::AssertionResult InkWhereJudgeHasInk(const platform::Bitmap& ours, const platform::Bitmap& judge,
                                               double least = 0.5);

// The page judge: ours at least `leastDb` dB against the judge, and ink where the judge has ink. PSNR
// alone lets a blank page pass against a judge's sparse text or thin lines; the scores are in the
// message either way.
::testing::AssertionResult LooksLike(const platform::Bitmap& ours, const platform::Bitmap& judge, double leastDb,
                                     double leastInk = 0.5);

}  // namespace testenv
