#pragma once
// JPEG reading and writing through libjpeg(-turbo). Library errors come back as ImageError; a corrupt or
// cut-off file never ends the process.
#include <functional>
#include <string>
#include <string_view>

#include "platform/graphics/bitmap.h"

namespace platform {

// Given an image's full size, the smallest size the caller will use it at. The JPEG decoder then
// decodes at the smallest scale (n/8) that still covers that size, which makes thumbnails of large
// photographs far cheaper. An empty function means full size.
using ScaleHint = std::function<ImageSize(ImageSize full)>;

// Decodes to Bgr24 (grey, colour and CMYK files alike). A file that ends before its image data does
// raises ImageError ("Premature end of JPEG file").
Bitmap DecodeJpeg(std::string_view bytes, const ScaleHint& hint = {});

// The image size from the header alone.
ImageSize ReadJpegSize(std::string_view bytes);

// Baseline JPEG at quality 1..100 (clamped); alpha is dropped, indexed images are expanded.
std::string EncodeJpeg(const Bitmap& bitmap, int quality = 75);

}  // namespace platform
