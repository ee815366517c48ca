// JPEG files through every way the program decodes them: whole pictures at full and reduced scale,
// turned the way up their EXIF data says, the samples as stored, and the colour planes.
#include <cstdint>

#include "fuzz_input.h"
#include "platform/graphics/image_file.h"
#include "platform/graphics/jpeg_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (size_t{1} << 20)) return 0;
  const std::string_view bytes = fuzz::Bytes(data, size);
  auto quietly = [](auto&& decode) { fuzz::Expecting<platform::ImageError>(decode); };
  quietly([&] { platform::ReadJpegHeader(bytes); });
  quietly([&] { platform::DecodeImageSize(bytes); });
  quietly([&] { platform::DecodeJpeg(bytes); });
  quietly([&] {
    platform::DecodeJpeg(
        bytes,
        [](platform::ImageSize) {
          return platform::ImageSize{1, 1};
        },
        platform::JpegUpsampling::Plain);
  });
  quietly([&] { platform::DecodeImageUpright(bytes, [](platform::ImageSize) { return platform::ImageSize{1, 1}; }); });
  quietly([&] { platform::DecodeJpegSamples(bytes); });
  quietly([&] {
    platform::YCbCrImage planes;
    platform::DecodeJpegPlanesInto(bytes, planes);
  });
  return 0;
}
