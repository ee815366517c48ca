#pragma once
// Drawing bitmaps onto a canvas: scaled into a rectangle or through an affine transform, clipped to
// the canvas and an optional clip rectangle, composited "source over" with straight alpha. The canvas
// is Argb32 (or Bgr24, which counts as opaque).
#include <optional>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/resample.h"

namespace platform {

struct PixelRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// The overlap of two rectangles (width or height 0 when they do not meet).
PixelRect Intersect(const PixelRect& a, const PixelRect& b);

// Maps source pixel coordinates to canvas coordinates: x' = a x + c y + e, y' = b x + d y + f.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

// Composites one colour over the canvas pixel at (x, y).
void BlendPixel(Bitmap& canvas, int x, int y, uint32_t argb);

// Composites `layer` (any format) with its top-left corner at (x, y); parts outside are dropped.
void CompositeOver(Bitmap& canvas, const Bitmap& layer, int x, int y,
                   const std::optional<PixelRect>& clip = std::nullopt);

// Draws the whole source stretched into `target` (canvas coordinates, may reach outside the canvas).
void DrawImage(Bitmap& canvas, const Bitmap& source, const PixelRect& target, Interpolation mode,
               const std::optional<PixelRect>& clip = std::nullopt);

// Draws the source through `transform`, sampling each covered canvas pixel at its centre (nearest or
// bilinear; bicubic samples with the bilinear kernel here).
void DrawImageTransformed(Bitmap& canvas, const Bitmap& source, const Affine& transform, Interpolation mode,
                          const std::optional<PixelRect>& clip = std::nullopt);

}  // namespace platform
