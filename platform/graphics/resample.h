#pragma once
// Scaling of bitmaps. Filters are separable; when shrinking, a filter's reach grows with the factor so
// every source pixel contributes (no aliasing in thumbnails). Edges repeat the border pixel. Images
// with transparency are filtered premultiplied, so transparent pixels do not darken their neighbours.
#include "platform/graphics/bitmap.h"

namespace platform {

enum class Interpolation {
  Nearest,   // the source pixel under each target pixel's centre
  Bilinear,  // triangle filter
  Bicubic,   // Catmull-Rom cubic (a = -0.5)
};

// The whole image scaled to width x height, as Argb32.
Bitmap Resample(const Bitmap& source, int width, int height, Interpolation mode);

// Part of the image scaled to scaledWidth x scaledHeight: the block of `width` x `height` pixels whose
// top-left corner is at (left, top) in the scaled image. Only that block is computed, so a huge scale
// that is mostly clipped away costs no more than what remains visible. The result is Argb32.
Bitmap ResampleRegion(const Bitmap& source, int scaledWidth, int scaledHeight, int left, int top, int width, int height,
                      Interpolation mode);

}  // namespace platform
