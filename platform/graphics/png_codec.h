#pragma once
// PNG reading and writing through libpng.
//   Reading: 1-bit palette and 1-bit grey give Mono1; other palettes and plain grey Indexed8 (palette
//   alpha from tRNS); colour without alpha Bgr24; anything with alpha (or tRNS on grey/colour) Argb32.
//   16-bit samples are reduced to 8 bits.
//   Writing: Mono1 and Indexed8 as palette images with tRNS when an entry is not opaque; Bgr24 as RGB;
//   Argb32 as RGBA, or RGB when every pixel is opaque.
//   Fast compression suits pictures made over and over (thumbnails of every imported page): on
//   scanned or anti-aliased pages it writes files about as small as the default, in a fifth of its time.
#include <string>
#include <string_view>

#include "platform/graphics/bitmap.h"

namespace platform {

Bitmap DecodePng(std::string_view bytes);
ImageSize ReadPngSize(std::string_view bytes);
enum class PngCompression { Default, Fast };

std::string EncodePng(const Bitmap& bitmap, PngCompression compression = PngCompression::Default);

}  // namespace platform
