#include "pdf/render/output/VellixDither.h"

#include <algorithm>

int32_t TMonochromeLookup::Lookup(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                                  uint8_t& outBlue) {
  const bool white = 77 * int32_t(red) + 150 * int32_t(green) + 29 * int32_t(blue) > kThreshold;
  const uint8_t level = white ? 255 : 0;
  outRed = outGreen = outBlue = level;
  return white ? 1 : 0;
}

void TDitherEngine::NextLine() {
  direction_ = -direction_;
  column_ = direction_ > 0 ? 0 : width_ - 1;
}

T5by3Ditherer::T5by3Ditherer(int32_t width, TColorLookup& lookup, int32_t divisor)
    : TDitherEngine(width, lookup), divisor_(divisor) {
  for (auto& channel : rows_)
    for (auto& row : channel) row.assign(static_cast<size_t>(std::max(width, 0)) + 2 * kSpare, 0);
}

int32_t T5by3Ditherer::Dither(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                              uint8_t& outBlue) {
  const uint8_t in[3] = {red, green, blue};
  int32_t adjusted[3];
  for (int c = 0; c < 3; ++c) {
    // Integer division truncates toward zero, also for a negative error.
    const int32_t value = in[c] + (rows_[c][0][size_t(cursor_)] + divisor_ / 2) / divisor_;
    adjusted[c] = std::clamp(value, 0, 255);
  }
  uint8_t chosen[3];
  const int32_t index =
      lookup_.Lookup(uint8_t(adjusted[0]), uint8_t(adjusted[1]), uint8_t(adjusted[2]), chosen[0], chosen[1], chosen[2]);
  for (int c = 0; c < 3; ++c) {
    const int32_t error = adjusted[c] - chosen[c];
    if (error != 0)
      SpreadError(rows_[c][0].data() + cursor_, rows_[c][1].data() + cursor_, rows_[c][2].data() + cursor_, error);
  }
  outRed = chosen[0];
  outGreen = chosen[1];
  outBlue = chosen[2];
  cursor_ += direction_;
  column_ += direction_;
  return index;
}

void T5by3Ditherer::NextLine() {
  for (auto& channel : rows_) {
    std::fill(channel[0].begin(), channel[0].end(), 0);
    std::rotate(channel.begin(), channel.begin() + 1, channel.end());
  }
  TDitherEngine::NextLine();
  twiceDirection_ = 2 * direction_;
  cursor_ = column_ + kSpare;
}

void TStuckiDitherer::SpreadError(int32_t* current, int32_t* next, int32_t* after, int32_t error) {
  const int32_t d1 = direction_;
  const int32_t d2 = twiceDirection_;
  current[d1] += 8 * error;
  current[d2] += 4 * error;
  next[-d2] += 2 * error;
  next[-d1] += 4 * error;
  next[0] += 8 * error;
  next[d1] += 4 * error;
  next[d2] += 2 * error;
  after[-d2] += error;
  after[-d1] += 2 * error;
  after[0] += 4 * error;
  after[d1] += 2 * error;
  after[d2] += error;
}

void DitherToMonochrome(const platform::Bitmap& source, platform::Bitmap& destination) {
  if (source.Empty()) {
    destination = platform::Bitmap();
    return;
  }
  const platform::Bitmap colour = source.Format() == platform::PixelFormat::Bgr24
                                      ? platform::Bitmap()
                                      : source.ConvertTo(platform::PixelFormat::Bgr24);
  const platform::Bitmap& pixels = source.Format() == platform::PixelFormat::Bgr24 ? source : colour;
  const int width = pixels.Width();
  const int height = pixels.Height();
  destination = platform::Bitmap(width, height, platform::PixelFormat::Indexed8);
  destination.SetPalette({platform::MakeArgb(255, 0, 0, 0), platform::MakeArgb(255, 255, 255, 255)});
  TMonochromeLookup lookup;
  TStuckiDitherer engine(width, lookup);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = pixels.Scanline(y);
    uint8_t* out = destination.Scanline(y);
    for (int x = engine.Column(); x >= 0 && x < width; x = engine.Column()) {
      const uint8_t* p = row + size_t(x) * 3;
      uint8_t r, g, b;
      out[x] = uint8_t(engine.Dither(p[2], p[1], p[0], r, g, b));
    }
    engine.NextLine();
  }
}
