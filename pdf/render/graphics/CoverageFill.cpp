#include "pdf/render/graphics/CoverageFill.h"

#include <algorithm>
#include <cstring>

namespace {

// a * b / 255, rounded as Cairo's pixel code rounds it.
inline uint32_t Scale(uint32_t a, uint32_t b) {
  const uint32_t t = a * b + 0x80;
  return (t + (t >> 8)) >> 8;
}

// Source over destination through coverage m: each channel m of the way from the destination to the
// colour, in the same two rounded products Cairo sums.
inline uint32_t Over(uint32_t source, uint32_t dest, uint32_t m) {
  const uint32_t rest = 255 - m;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t v = Scale((source >> shift) & 0xFF, m) + Scale((dest >> shift) & 0xFF, rest);
    out |= std::min<uint32_t>(v, 255) << shift;
  }
  return out;
}

}  // namespace

TCoverageRect FillCoverage(const TCoverageTarget& target, const uint8_t* coverage, int stride, int width, int height,
                           int x, int y, uint32_t argb, const std::vector<TCoverageRect>& clip) {
  TCoverageRect changed{0, 0, 0, 0};
  if (!target.pixels || !coverage || width <= 0 || height <= 0) return changed;
  // The mask's rectangle within the target, in 64 bits: a mask far off the page is not drawn.
  const long long left = std::max<long long>(x, 0), top = std::max<long long>(y, 0);
  const long long right = std::min<long long>(static_cast<long long>(x) + width, target.width);
  const long long bottom = std::min<long long>(static_cast<long long>(y) + height, target.height);
  if (left >= right || top >= bottom) return changed;
  bool any = false;
  for (const TCoverageRect& r : clip) {
    const int x0 = static_cast<int>(std::max<long long>(left, r.x0));
    const int x1 = static_cast<int>(std::min<long long>(right, r.x1));
    const int y0 = static_cast<int>(std::max<long long>(top, r.y0));
    const int y1 = static_cast<int>(std::min<long long>(bottom, r.y1));
    if (x0 >= x1 || y0 >= y1) continue;
    for (int row = y0; row < y1; ++row) {
      const uint8_t* m = coverage + static_cast<size_t>(row - y) * static_cast<size_t>(stride) + (x0 - x);
      auto* d =
          reinterpret_cast<uint32_t*>(target.pixels + static_cast<size_t>(row) * static_cast<size_t>(target.stride)) +
          x0;
      for (int col = x0; col < x1; ++col, ++m, ++d) {
        if (*m == 0) continue;
        *d = *m == 0xFF ? argb : Over(argb, *d, *m);
      }
    }
    if (!any) {
      changed = {x0, y0, x1, y1};
      any = true;
    } else {
      changed = {std::min(changed.x0, x0), std::min(changed.y0, y0), std::max(changed.x1, x1),
                 std::max(changed.y1, y1)};
    }
  }
  return changed;
}
