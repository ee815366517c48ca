// GIF files as the program decodes them, and their sizes as it reads them from the header.
#include <cstdint>

#include "fuzz_input.h"
#include "platform/graphics/gif_codec.h"
#include "platform/graphics/image_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (size_t{1} << 20)) return 0;
  const std::string_view bytes = fuzz::Bytes(data, size);
  fuzz::Expecting<platform::ImageError>([&] { platform::DecodeGif(bytes); });
  fuzz::Expecting<platform::ImageError>([&] { platform::DecodeImageSize(bytes); });
  return 0;
}
