#pragma once
// The JPEG encoding the PDF library's page output needs: a bitmap is assigned, the quality set, and the
// picture saved as a baseline colour JPEG. The bytes are made once and kept, so saving again without a
// change writes the same bytes without encoding again. The full picture class, which also decodes
// (CMYK through the colour manager), is TPDFJPEGImage of the rendering library; it encodes with this.
#include <cstdint>
#include <string>

#include "platform/graphics/bitmap.h"

class TVellixStream;

class TPDFJPEGEncoder {
 public:
  static constexpr uint8_t kDefaultQuality = 90;

  TPDFJPEGEncoder() = default;

  // Takes a copy of the bitmap, or takes it over; the JPEG bytes made before are dropped. Bgr24 and
  // Argb32 pictures are kept as they are (the encoder reads both; alpha is not written), others as Bgr24.
  void Assign(const platform::Bitmap& bitmap);
  void Assign(platform::Bitmap&& bitmap);
  // 1..100; values outside are clamped when encoding.
  uint8_t CompressionQuality = kDefaultQuality;
  // Encodes when there are no bytes yet, then writes them. Nothing is written for an image without a
  // bitmap and without bytes. Raises platform::ImageError when the codec fails.
  void SaveToStream(TVellixStream& stream);

  bool Empty() const { return bytes_.empty() && bitmap_.Empty(); }
  int Width() const { return bitmap_.Width(); }
  int Height() const { return bitmap_.Height(); }
  const std::string& Bytes() const { return bytes_; }

 private:
  platform::Bitmap bitmap_;
  std::string bytes_;
  uint8_t encodedQuality_ = 0;
};
