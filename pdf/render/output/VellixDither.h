#pragma once
// Black-and-white pictures by Stucki error diffusion with serpentine scanning: the EPS writer turns
// image masks into one bit per pixel with it. The engines and lookups are separate classes so that a
// ditherer works with any palette lookup.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/graphics/bitmap.h"

// Maps a colour to a palette entry.
class TColorLookup {
 public:
  explicit TColorLookup(int32_t colorCount) : colorCount_(colorCount) {}
  virtual ~TColorLookup() = default;
  // The index of the entry chosen for the colour; the out values are that entry's components.
  virtual int32_t Lookup(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                         uint8_t& outBlue) = 0;
  int32_t ColorCount() const { return colorCount_; }

 private:
  int32_t colorCount_;
};

// Black (index 0) or white (index 1) by brightness.
class TMonochromeLookup : public TColorLookup {
 public:
  // 127 x 256: the weights below sum to 256, so this is a brightness of just under one half.
  static constexpr int32_t kThreshold = 0x7F00;

  TMonochromeLookup() : TColorLookup(2) {}
  int32_t Lookup(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                 uint8_t& outBlue) override;
};

// Walks one picture row by row, left to right on even rows and right to left on odd ones.
class TDitherEngine {
 public:
  TDitherEngine(int32_t width, TColorLookup& lookup) : lookup_(lookup), width_(width) {}
  virtual ~TDitherEngine() = default;
  // Decides the pixel at Column() and moves one column on in the scan direction.
  virtual int32_t Dither(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                         uint8_t& outBlue) = 0;
  // Ends the row: the scan direction turns and Column() goes to the new row's first column.
  virtual void NextLine();

  int32_t Column() const { return column_; }
  int32_t Direction() const { return direction_; }
  int32_t Width() const { return width_; }

 protected:
  TColorLookup& lookup_;
  int32_t width_;
  int32_t direction_ = 1;
  int32_t column_ = 0;
};

// Error diffusion over a kernel five columns wide and three rows deep. Each channel keeps three error
// rows (this row, the next, the one after) with two spare entries on either side, so the kernel never
// needs a bounds check at the edges.
class T5by3Ditherer : public TDitherEngine {
 public:
  T5by3Ditherer(int32_t width, TColorLookup& lookup, int32_t divisor);
  int32_t Dither(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                 uint8_t& outBlue) override;
  void NextLine() override;

 protected:
  // Adds the weighted error around the pixel; each pointer is at the pixel's column of its row.
  // `direction_` and `twiceDirection_` give "one ahead" and "two ahead".
  virtual void SpreadError(int32_t* current, int32_t* next, int32_t* after, int32_t error) = 0;
  int32_t twiceDirection_ = 2;

 private:
  static constexpr int kSpare = 2;
  int32_t divisor_;
  // rows_[channel][0] is the current row, [1] the next, [2] the one after.
  std::array<std::array<std::vector<int32_t>, 3>, 3> rows_;
  int32_t cursor_ = kSpare;  // entry of the current column
};

class TStuckiDitherer : public T5by3Ditherer {
 public:
  TStuckiDitherer(int32_t width, TColorLookup& lookup) : T5by3Ditherer(width, lookup, 42) {}

 protected:
  void SpreadError(int32_t* current, int32_t* next, int32_t* after, int32_t error) override;
};

// Every pixel of `destination` becomes 0 (black) or 1 (white). The source is read as 24-bit colour
// (other formats are converted first); the destination is made an 8-bit picture of the source's
// size with a black-and-white palette.
void DitherToMonochrome(const platform::Bitmap& source, platform::Bitmap& destination);
