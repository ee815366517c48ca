#pragma once
// Shrinking opaque 24-bit page images, fast: halving by 2 x 2 averaging while the image is at least
// twice the target in both directions, then one separable triangle filter for the rest (its reach
// widened by the remaining factor, so every source pixel still counts). Enlarging uses the plain
// triangle filter. The scratch rows are kept per thread, so a run over many pages allocates little.
#include "platform/graphics/bitmap.h"
#include "platform/graphics/ycbcr_image.h"

// `Source` (Bgr24) scaled to Width x Height, as Bgr24. Raises platform::ImageError for an empty source
// or target.
platform::Bitmap ScalePageImage(const platform::Bitmap& Source, int Width, int Height);
// The same into `Out`, whose memory is reused (see platform::Bitmap::Reshape). `Out` must not be `Source`.
void ScalePageImageInto(const platform::Bitmap& Source, int Width, int Height, platform::Bitmap& Out);

// JPEG planes (see platform::YCbCrImage) scaled to a Width x Height image whose colour planes are at
// full size (ColourStep 1) or at half width and height (2, as JPEG files store them by default). Plane
// by plane, they become the planes of the image ScalePageImage makes of their colour image (colour
// samples repeated), with its colour planes taken at that size by means: the same pictures, without
// colour images. Grey planes stay grey. `Out`'s memory is reused; it must not be `Source`. Raises
// platform::ImageError for an empty source or target.
void ScalePagePlanesInto(const platform::YCbCrImage& Source, int Width, int Height, platform::YCbCrImage& Out,
                         int ColourStep = 2);
