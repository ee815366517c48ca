#pragma once
// An opaque colour painted through an 8-bit coverage mask straight into 32-bit premultiplied pixels
// (Cairo's ARGB32 layout), limited to whole-pixel rectangles. Drawing each small glyph mask through
// Cairo set up a pattern, a compositor and a clip for a few dozen pixels; this writes the same values
// Cairo's image back-end writes for that case (source over, coverage as a mask), pixel for pixel.
#include <cstdint>
#include <vector>

struct TCoverageRect {
  int x0, y0, x1, y1;  // x0 <= x < x1, y0 <= y < y1
};

// A borrowed 8-bit coverage mask: `height` rows of `width` bytes, `stride` bytes apart (a multiple of four,
// so that Cairo can take it as an A8 image).
struct TCoverageMask {
  const uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
};

struct TCoverageTarget {
  uint8_t* pixels = nullptr;
  int stride = 0;
  int width = 0;
  int height = 0;
};

// Paints `argb` (alpha 255) through the coverage (`width` x `height`, rows `stride` bytes apart) with
// its top-left pixel at (x, y), within each of `clip` (none given: nowhere). The rectangles must not
// overlap. Returns the part of the target that may have changed (empty when nothing did).
TCoverageRect FillCoverage(const TCoverageTarget& target, const uint8_t* coverage, int stride, int width, int height,
                           int x, int y, uint32_t argb, const std::vector<TCoverageRect>& clip);
