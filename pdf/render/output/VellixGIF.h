#pragma once
// A rendered page written as a single-image GIF87a file: the page is reduced to 256 colours by the
// octree quantizer and its indices are LZW-coded. The page output uses it as
//   TPDFGIFWriter gif; gif.SetBitmap(page); gif.SaveToStream(stream);
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"

class TVellixStream;

class TPDFGIFWriter {
 public:
  // Quantizes a 24-bit copy of the picture and keeps the result.
  void SetBitmap(const platform::Bitmap& Bitmap);
  // Writes the GIF file at the stream's position. False (nothing written) without a picture, for a
  // picture whose sides do not fit GIF's 16-bit fields, or when the stream took fewer bytes.
  bool SaveToStream(TVellixStream& Stream) const;
  // The whole file; empty when there is nothing to write.
  std::string Encode() const;

  const platform::Bitmap& Quantized() const { return quantized_; }

 private:
  platform::Bitmap quantized_;
  std::vector<uint32_t> palette_;
};
