#include "pdf/render/graphics/TColor.h"

#include <algorithm>
#include "platform/numbers.h"

uint32_t ColorToArgb(TColor color, double alpha) {
  if (!(alpha >= 0)) alpha = 0;  // also NaN
  alpha = std::min(alpha, 1.0);
  const auto a = static_cast<uint32_t>(platform::Round(alpha * 255));
  return (a << 24) | (uint32_t(ColorRed(color)) << 16) | (uint32_t(ColorGreen(color)) << 8) | ColorBlue(color);
}
