#pragma once
// A colour as the drawing code passes it: 0x00BBGGRR (red in the lowest byte).
#include <cstdint>

using TColor = uint32_t;

inline constexpr TColor RGBColor(uint8_t red, uint8_t green, uint8_t blue) {
  return TColor(red) | (TColor(green) << 8) | (TColor(blue) << 16);
}
inline constexpr uint8_t ColorRed(TColor c) { return uint8_t(c); }
inline constexpr uint8_t ColorGreen(TColor c) { return uint8_t(c >> 8); }
inline constexpr uint8_t ColorBlue(TColor c) { return uint8_t(c >> 16); }

// The colour as 0xAARRGGBB with alpha (0..1, clamped) rounded half to even.
uint32_t ColorToArgb(TColor color, double alpha);
