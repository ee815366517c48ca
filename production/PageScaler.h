#pragma once
// Shrinking opaque 24-bit page images, fast: halving by 2 x 2 averaging while the image is at least
// twice the target in both directions, then one separable triangle filter for the rest (its reach
// widened by the remaining factor, so every source pixel still counts). Enlarging uses the plain
// triangle filter. The scratch rows are kept per thread, so a run over many pages allocates little.
#include "platform/graphics/bitmap.h"

// `Source` (Bgr24) scaled to Width x Height, as Bgr24. Raises platform::ImageError for an empty source
// or target.
platform::Bitmap ScalePageImage(const platform::Bitmap& Source, int Width, int Height);
// The same into `Out`, whose memory is reused (see platform::Bitmap::Reshape). `Out` must not be `Source`.
void ScalePageImageInto(const platform::Bitmap& Source, int Width, int Height, platform::Bitmap& Out);
