#pragma once
// PNG reading and writing through libpng.
//   Reading: 1-bit palette and 1-bit grey give Mono1; other palettes and plain grey Indexed8 (palette
//   alpha from tRNS); colour without alpha Bgr24; anything with alpha (or tRNS on grey/colour) Argb32.
//   16-bit samples are reduced to 8 bits.
//   Writing: Mono1 and Indexed8 as palette images with tRNS when an entry is not opaque; Bgr24 as RGB;
//   Argb32 as RGBA, or RGB when every pixel is opaque.
#include <string>
#include <string_view>

#include "platform/graphics/bitmap.h"

namespace platform {

Bitmap DecodePng(std::string_view bytes);
ImageSize ReadPngSize(std::string_view bytes);
std::string EncodePng(const Bitmap& bitmap);

}  // namespace platform
