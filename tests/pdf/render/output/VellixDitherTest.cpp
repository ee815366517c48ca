/*
 * Checks the reduction of pictures to black and white by error diffusion, from the threshold for
 * one colour up to whole bitmaps. Index 1 is white and 0 is black, so summing indices counts white
 * pixels, and the share of white should match the grey level of the source. Uniform greys and a
 * ramp test that balance, and a two-pixel picture tests the arithmetic. The order in which columns
 * are visited is tested on the engine directly, with a lookup that records what it is asked.
 */
#include "pdf/render/output/VellixDither.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

platform::Bitmap Grey(int width, int height, uint8_t level) {
  platform::Bitmap picture(width, height, platform::PixelFormat::Bgr24);
  picture.Fill(platform::MakeArgb(255, level, level, level));
  return picture;
}

// The picture must not be empty, or this divides zero by zero.
double WhiteShare(const platform::Bitmap& mono) {
  int64_t white = 0;
  for (int y = 0; y < mono.Height(); ++y)
    for (int x = 0; x < mono.Width(); ++x) white += mono.GetIndex(x, y);
  return double(white) / (double(mono.Width()) * mono.Height());
}

// Remembers the columns in the order the engine decides them.
class RecordingLookup : public TColorLookup {
 public:
  RecordingLookup() : TColorLookup(2) {}
  int32_t Lookup(uint8_t red, uint8_t, uint8_t, uint8_t& r, uint8_t& g, uint8_t& b) override {
    seen.push_back(red);
    // Returning the red it was given leaves no red error to spread, so later pixels arrive with
    // their own values and identify their columns.
    r = g = b = red;
    return 0;
  }
  std::vector<int> seen;
};

TEST(MonochromeLookup, ThresholdIsJustBelowHalfBrightness) {
  struct Case {
    uint8_t r, g, b;
    int index;
  } cases[] = {{128, 128, 128, 1}, {127, 127, 127, 0}, {255, 0, 0, 0}, {0, 255, 0, 1},
               {0, 0, 255, 0},     {255, 255, 255, 1}, {0, 0, 0, 0}};
  TMonochromeLookup lookup;
  for (const Case& c : cases) {
    uint8_t r, g, b;
    EXPECT_EQ(lookup.Lookup(c.r, c.g, c.b, r, g, b), c.index) << int(c.r) << " " << int(c.g) << " " << int(c.b);
    EXPECT_EQ(r, c.index ? 255 : 0);
  }
}

TEST(DitherToMonochrome, UniformAndGreyPictures) {
  struct Case {
    uint8_t level;
    double minWhite, maxWhite;
  } cases[] = {{0, 0, 0}, {255, 1, 1}, {128, 0.48, 0.52}, {64, 0.23, 0.27}, {192, 0.73, 0.77}};
  for (const Case& c : cases) {
    platform::Bitmap mono;
    DitherToMonochrome(Grey(64, 64, c.level), mono);
    ASSERT_EQ(mono.Format(), platform::PixelFormat::Indexed8);
    ASSERT_EQ(mono.Width(), 64);
    const double share = WhiteShare(mono);
    EXPECT_GE(share, c.minWhite) << int(c.level);
    EXPECT_LE(share, c.maxWhite) << int(c.level);
    // The first pixel has received no error yet, so the threshold alone decides it.
    if (c.level == 128) {
      EXPECT_EQ(mono.GetIndex(0, 0), 1) << "128 x 256 lies above the threshold";
    }
  }
}

TEST(DitherToMonochrome, GreyRampKeepsItsMeanColumnByColumn) {
  // Each column one grey level, 0 to 255: every column's white share follows its level.
  platform::Bitmap ramp(256, 200, platform::PixelFormat::Bgr24);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 256; ++x) ramp.SetPixel(x, y, platform::MakeArgb(255, uint8_t(x), uint8_t(x), uint8_t(x)));
  platform::Bitmap mono;
  DitherToMonochrome(ramp, mono);
  double total = 0;
  for (int x = 0; x < 256; ++x)
    for (int y = 0; y < 200; ++y) total += mono.GetIndex(x, y);
  const double meanLevel = 255.0 * total / (256.0 * 200.0);
  EXPECT_NEAR(meanLevel, 127.5, 1.5);
  // Bands of 32 levels keep their own mean.
  for (int band = 0; band < 8; ++band) {
    double white = 0;
    for (int x = band * 32; x < band * 32 + 32; ++x)
      for (int y = 0; y < 200; ++y) white += mono.GetIndex(x, y);
    // Band 3 holds levels 96 to 127, whose mean is 3 * 32 + 15.5 = 111.5. The tolerance is wider
    // than for the whole picture because error also moves across the borders between bands.
    EXPECT_NEAR(255.0 * white / (32.0 * 200.0), band * 32 + 15.5, 8.0) << "band " << band;
  }
}

TEST(DitherToMonochrome, FirstPixelsByHand) {
  // 128 is white (error -127); the next pixel gets 8/42 of it: 128 + (-1016 + 21) div 42 = 105, black.
  platform::Bitmap mono;
  DitherToMonochrome(Grey(2, 1, 128), mono);
  EXPECT_EQ(mono.GetIndex(0, 0), 1);
  // The division truncates toward zero: -995 div 42 is -23, and 128 - 23 = 105.
  EXPECT_EQ(mono.GetIndex(1, 0), 0);
}

TEST(StuckiDitherer, OddRowsRunRightToLeft) {
  RecordingLookup lookup;
  TStuckiDitherer engine(3, lookup);
  uint8_t r, g, b;
  for (int row = 0; row < 2; ++row) {
    // The column runs off either end of the row, to 3 or below 0, so both limits are tested.
    for (int x = engine.Column(); x >= 0 && x < 3; x = engine.Column())
      engine.Dither(uint8_t(10 * row + x), 0, 0, r, g, b);
    engine.NextLine();
  }
  EXPECT_EQ(lookup.seen, (std::vector<int>{0, 1, 2, 12, 11, 10}));
  EXPECT_EQ(engine.Column(), 0);
  EXPECT_EQ(engine.Direction(), 1);
}

TEST(DitherToMonochrome, NarrowAndOtherFormats) {
  // One pixel wide: the kernel writes into the spare entries only (the sanitizer watches the edges).
  platform::Bitmap mono;
  DitherToMonochrome(Grey(1, 50, 100), mono);
  EXPECT_EQ(mono.Height(), 50);
  platform::Bitmap stencil(9, 3, platform::PixelFormat::Mono1);
  stencil.SetIndex(4, 1, 1);
  DitherToMonochrome(stencil, mono);
  EXPECT_EQ(mono.GetIndex(4, 1), 1);
  EXPECT_EQ(mono.GetIndex(3, 1), 0);
  // An empty source must also clear the 9 by 3 result left in mono.
  DitherToMonochrome(platform::Bitmap(), mono);
  EXPECT_TRUE(mono.Empty());
}

}  // namespace
