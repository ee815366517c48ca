#pragma once
// A tiling pattern's cell drawn once at the device's scale and repeated over the device as a pixel
// source.
#include <memory>
#include <vector>

#include "pdf/render/graphics/TPDFMatrix.h"
#include "pdf/render/graphics/TPDFPixelSource.h"

class TVellixRenderer;
class TPDFStream;

// Cells are drawn at most this many pixels a side; a larger one is drawn coarser and enlarged.
inline constexpr int kMaxTilingCellSide = 1024;

// The source of the tiling pattern `pattern` whose space maps to device pixels by `patternToDevice`.
// An uncoloured pattern (PaintType 2) paints its shapes in `uncolouredArgb`. Null when the pattern
// cannot be drawn (no usable BBox or steps, or its cell is already being drawn).
std::unique_ptr<TPDFPixelSource> MakeTilingSource(TVellixRenderer& renderer, TPDFStream* pattern,
                                                  const TPDFMatrix& patternToDevice, uint32_t uncolouredArgb);
