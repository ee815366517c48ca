#pragma once
// TIFF through libtiff. Writing keeps the pixel format (1-bit grey, 8-bit palette, RGB, RGBA with
// unassociated alpha), LZW-compressed, one image. Reading (first image only) gives Bgr24, or Argb32
// when the file has extra samples, with the rows as stored whatever the file's Orientation tag says
// (image_orientation.h turns them).
#include <string>
#include <string_view>

#include "platform/graphics/bitmap.h"

namespace platform {

std::string EncodeTiff(const Bitmap& bitmap);
Bitmap DecodeTiff(std::string_view bytes);

}  // namespace platform
