#pragma once
// Colours computed per device pixel, for paints that are no single colour (shadings, pattern cells).
#include <cstdint>

class TPDFPixelSource {
 public:
  virtual ~TPDFPixelSource() = default;
  // Fills `count` pixels of device row y from column x on, sampled at the pixel centres, as
  // 0xAARRGGBB with the colour premultiplied by the alpha (0 where the source paints nothing).
  virtual void Row(int y, int x, int count, uint32_t* out) = 0;
};
