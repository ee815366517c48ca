#include "pdf/codecs/jpx/Jpeg2000ImageFormat.h"

#include <string>
#include <utility>

#include "pdf/codecs/jpx/VellixJpeg2000Bitmap.h"
#include "pdf/core/objects/VellixStreams.h"
#include "platform/graphics/image_formats.h"

namespace {

platform::Bitmap DecodeJpeg2000(std::string_view bytes) {
  TVellixMemoryStream stream{std::string(bytes)};
  TJpeg2000Bitmap picture;
  picture.LoadFromStream(stream);
  // A picture file brings its own colours, as an image whose PDF dictionary names none.
  picture.ApplyIccProfile();
  return std::move(static_cast<platform::Bitmap&>(picture));
}

}  // namespace

bool IsJpeg2000Data(std::string_view bytes) {
  static constexpr std::string_view kJp2Signature("\x00\x00\x00\x0C\x6A\x50\x20\x20", 8);
  static constexpr std::string_view kCodestream("\xFF\x4F\xFF\x51", 4);
  return bytes.substr(0, kJp2Signature.size()) == kJp2Signature || bytes.substr(0, kCodestream.size()) == kCodestream;
}

TJpeg2000ImageFormatRegistration::TJpeg2000ImageFormatRegistration() {
  platform::RegisteredImageFormat format;
  for (const char* extension : kJpeg2000FileExtensions) format.extensions.emplace_back(extension);
  format.description = kJpeg2000FileDescription;
  format.detect = IsJpeg2000Data;
  format.decode = DecodeJpeg2000;
  platform::RegisterImageFormat(format);
}

TJpeg2000ImageFormatRegistration::~TJpeg2000ImageFormatRegistration() {
  platform::UnregisterImageFormat(kJpeg2000FileDescription);
}
