#pragma once
// GIF through giflib. Reading gives the first frame only, placed on the file's logical screen, as
// Indexed8 (the transparent colour of the frame's control block gets alpha 0). Writing makes one
// frame: indexed images keep their palette; colour images keep their colours exactly when they use at
// most 256, otherwise they are quantized (median cut). Pixels with alpha below 128 become the
// transparent colour.
#include <string>
#include <string_view>

#include "platform/graphics/bitmap.h"

namespace platform {

Bitmap DecodeGif(std::string_view bytes);
std::string EncodeGif(const Bitmap& bitmap);

}  // namespace platform
