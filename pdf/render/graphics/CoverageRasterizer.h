#pragma once
// Anti-aliased coverage of a filled outline by exact area, for glyph masks. Every edge adds, to the
// pixels of each row it crosses, the part of the row's height it spans times the share of each pixel
// that lies to its right; a running sum along the row then gives each pixel's winding-weighted
// coverage, of which the non-zero rule keeps the magnitude, capped at full. Overlapping figures wound
// the same way are full where they overlap; only a pixel crossed by the edges of both comes out a
// little darker than their union.
//
// A glyph of a few dozen pixels goes through in a few microseconds, where a Cairo fill of it paid
// for a context, a path, a polygon and a compositor every time.
#include <cstdint>
#include <vector>

#include "pdf/render/graphics/TPDFGenericShape.h"

class TCoverageRasterizer {
 public:
  // A target of `width` x `height` pixels (y down); nothing outside it is kept.
  TCoverageRasterizer(int width, int height);

  // Adds the outline moved by (dx, dy). Each figure is closed, as a fill closes it; a segment after a
  // closed figure starts at the last point given.
  void AddOutline(const TPDFGenericShape& outline, double dx, double dy);
  void AddLine(double x0, double y0, double x1, double y1);

  // The coverage of every pixel, 0 to 255, under the non-zero rule: rows `stride` bytes apart.
  void Render(uint8_t* out, int stride) const;

 private:
  void AddCubic(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3);
  // A piece of an edge within one row: from xa to xb, `height` of the row (signed by direction).
  void AddRowPiece(int row, double xa, double xb, double height);

  int width_ = 0, height_ = 0;
  // Per row, width + 2 differences between neighbouring pixels' coverage.
  std::vector<float> deltas_;
};
