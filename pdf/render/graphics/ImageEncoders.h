#pragma once
// The image encoders the canvas can save a picture with, found by MIME type.
#include <string_view>

#include "platform/graphics/image_file.h"

// An encoder's identity; Unknown when none was found.
struct TPDFImageEncoder {
  platform::ImageFormat format = platform::ImageFormat::Unknown;
  bool Found() const { return format != platform::ImageFormat::Unknown; }
  bool operator==(const TPDFImageEncoder&) const = default;
};

// The encoder whose MIME type equals `mimeType` exactly (letter case counts): "image/bmp",
// "image/png", "image/tiff", "image/jpeg", "image/gif". False (and `encoder` Unknown) for any other.
bool FindImageEncoder(std::string_view mimeType, TPDFImageEncoder& encoder);
