#pragma once
// A tiling pattern's cell drawn once at the device's scale and repeated over the device as a pixel
// source.
#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/render/graphics/TPDFMatrix.h"
#include "pdf/render/graphics/TPDFPixelSource.h"

class TVellixRenderer;
class TPDFObject;
class TPDFStream;

// A drawn cell: premultiplied ARGB pixels, row 0 at the cell's top, and where device pixels fall on it.
struct TTilingCell {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  TPDFMatrix deviceToCell;
  bool smooth = true;  // the cell's pixels do not sit on the device's
};

// What a renderer keeps of tiling patterns while it draws a page: the patterns whose cells are being
// drawn (a cell that uses its own pattern is not drawn again) and the cells drawn so far, so that a
// pattern that fills many shapes is drawn once.
struct TTilingPatternWork {
  struct Entry {
    const TPDFObject* pattern;
    TPDFMatrix patternToDevice;
    uint32_t uncolouredArgb;
    std::shared_ptr<const TTilingCell> cell;
  };
  static constexpr size_t kMaxCells = 32;
  static constexpr size_t kMaxCellPixels = size_t(1) << 24;  // kept in all cells together
  std::vector<const TPDFObject*> inProgress;
  std::vector<Entry> cells;  // the oldest goes first when full
};

// Cells are drawn at most this many pixels a side; a larger one is drawn coarser and enlarged.
inline constexpr int kMaxTilingCellSide = 1024;

// The source of the tiling pattern `pattern` whose space maps to device pixels by `patternToDevice`.
// An uncoloured pattern (PaintType 2) paints its shapes in `uncolouredArgb`. Null when the pattern
// cannot be drawn (no usable BBox or steps); a source of nothing, noted on the page, for a pattern whose
// cell is already being drawn (or patterns nested too deep).
std::unique_ptr<TPDFPixelSource> MakeTilingSource(TVellixRenderer& renderer, TPDFStream* pattern,
                                                  const TPDFMatrix& patternToDevice, uint32_t uncolouredArgb);
