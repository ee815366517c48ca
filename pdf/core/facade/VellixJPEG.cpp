#include "pdf/core/facade/VellixJPEG.h"

#include <algorithm>
#include <utility>

#include "pdf/core/objects/VellixStreams.h"
#include "platform/graphics/jpeg_codec.h"

namespace {

bool EncodedAsItStands(const platform::Bitmap& bitmap) {
  return bitmap.Format() == platform::PixelFormat::Bgr24 || bitmap.Format() == platform::PixelFormat::Argb32;
}

}  // namespace

void TPDFJPEGEncoder::Assign(const platform::Bitmap& bitmap) {
  if (bitmap.Empty())
    bitmap_ = platform::Bitmap();
  else
    bitmap_ = EncodedAsItStands(bitmap) ? bitmap : bitmap.ConvertTo(platform::PixelFormat::Bgr24);
  bytes_.clear();
}

void TPDFJPEGEncoder::Assign(platform::Bitmap&& bitmap) {
  if (bitmap.Empty())
    bitmap_ = platform::Bitmap();
  else
    bitmap_ = EncodedAsItStands(bitmap) ? std::move(bitmap) : bitmap.ConvertTo(platform::PixelFormat::Bgr24);
  bytes_.clear();
}

void TPDFJPEGEncoder::SaveToStream(TVellixStream& stream) {
  const int quality = std::clamp<int>(CompressionQuality, 1, 100);
  // A quality changed after the last save makes the bytes anew.
  if (!bitmap_.Empty() && (bytes_.empty() || encodedQuality_ != quality)) {
    bytes_ = platform::EncodeJpeg(bitmap_, quality);
    encodedQuality_ = static_cast<uint8_t>(quality);
  }
  if (!bytes_.empty()) stream.WriteBytes(bytes_);
}
