#include "pdf/render/graphics/ImageEncoders.h"

#include <array>
#include <utility>

bool FindImageEncoder(std::string_view mimeType, TPDFImageEncoder& encoder) {
  using platform::ImageFormat;
  static constexpr std::array<std::pair<std::string_view, ImageFormat>, 5> kEncoders{{
      {"image/bmp", ImageFormat::Bmp},
      {"image/jpeg", ImageFormat::Jpeg},
      {"image/gif", ImageFormat::Gif},
      {"image/tiff", ImageFormat::Tiff},
      {"image/png", ImageFormat::Png},
  }};
  for (const auto& [mime, format] : kEncoders) {
    if (mime == mimeType) {
      encoder.format = format;
      return true;
    }
  }
  encoder.format = ImageFormat::Unknown;
  return false;
}
