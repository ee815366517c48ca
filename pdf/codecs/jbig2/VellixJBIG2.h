#pragma once
// The entry of the JBIG2 decoder: decodes a JBIG2 stream (with the bytes of its JBIG2Globals stream,
// when the image has one) into the bitmap of its first page, read back one byte a pixel, 1 for black
// (kept one bit a pixel).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pdf/codecs/jbig2/TJBIG2Pixels.h"

class TVLXJBIG2Decoder {
 public:
  TVLXJBIG2Decoder() = default;

  // True when a page bitmap of positive size was made; the rows can then be read. Damaged or cut-off
  // data, and features the decoder does not read, give False.
  bool Decode(const std::vector<uint8_t>& data, const std::vector<uint8_t>& globals);
  bool Decode(const std::vector<uint8_t>& data) { return Decode(data, {}); }

  // A copy of the row (width bytes); a row outside the picture gives width zero bytes and False.
  bool ReadRow(int row, std::vector<uint8_t>& bytes) const;
  // The row as kept, Stride() bytes of one bit a pixel (the first pixel in the top bit, 1 for black);
  // nullptr for a row outside the picture.
  const uint8_t* PackedRow(int row) const {
    return row < 0 || row >= height_ ? nullptr : packed_.data() + static_cast<size_t>(row) * stride_;
  }
  size_t Stride() const { return stride_; }

  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_ = 0;
  int height_ = 0;
  size_t stride_ = 0;    // bytes a packed row takes
  TJBIG2Pixels packed_;  // the rows, most significant bit first
};
