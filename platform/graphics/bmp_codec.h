#pragma once
// Windows BMP files of our own reading and writing (no library).
//   Reading: uncompressed 1, 4, 8, 16, 24 and 32 bits per pixel, bit-field masks, top-down and
//   bottom-up rows, and run-length coded 8- and 4-bit pictures (RLE8, RLE4); JPEG and PNG data inside
//   a BMP file is refused with an ImageError.
//   Writing: Mono1 and Indexed8 with their palettes, Bgr24, and Argb32 as 32-bit with an alpha mask.
#include <string>
#include <string_view>

#include "platform/graphics/bitmap.h"

namespace platform {

Bitmap DecodeBmp(std::string_view bytes);
std::string EncodeBmp(const Bitmap& bitmap);

}  // namespace platform
