// TIFF files as the program decodes them (as stored, and turned the way up their Orientation tag says),
// and their sizes as it reads them from the header.
#include <cstdint>

#include "fuzz_input.h"
#include "platform/graphics/image_file.h"
#include "platform/graphics/tiff_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (size_t{1} << 20)) return 0;
  const std::string_view bytes = fuzz::Bytes(data, size);
  fuzz::Expecting<platform::ImageError>([&] { platform::DecodeTiff(bytes); });
  fuzz::Expecting<platform::ImageError>([&] { platform::DecodeImageUpright(bytes); });
  fuzz::Expecting<platform::ImageError>([&] { platform::DecodeImageSize(bytes); });
  return 0;
}
