#pragma once
// The fax decoder of the PDF library (the CCITTFaxDecode filter): Group 3 one-dimensional (modified
// Huffman), Group 3 two-dimensional (modified READ) and Group 4 (modified modified READ) data into a
// one-bit raster of `height` rows of ceil(width / 8) bytes, pixels from the most significant bit, a
// 1 bit black.
//
// Damaged data costs as little as possible: a row that breaks off keeps the pixels decoded before the
// damage; where end-of-line codes mark the rows, decoding goes on at the next one, otherwise it ends
// there and the rows below stay white. ErrorText() and DamagedRows() tell the caller what happened.
// End-of-line codes (with or without fill bits before them) are optional in every Group 3 mode, and
// the end-of-block codes end the image.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/codecs/ccitt/CCITTErrors.h"

using TCCITTByteArray = std::vector<uint8_t>;
// Takes one decoded row (RowBytes() bytes, a 1 bit black) while it is still in memory the decoder
// reuses for the next row.
using TCCITTRowSink = std::function<void(int Row, const uint8_t* Bits)>;

class TVLXCCITTDecoder {
 public:
  // FillOrder 1 reads each byte from its most significant bit, 2 from its least. FillBits says that
  // end-of-line codes are byte-aligned by fill bits; both forms are read either way. Raises
  // ECCITTError when the size is out of bounds (each side at most 30000 pixels, 400 MB in all).
  TVLXCCITTDecoder(int Width, int Height, int FillOrder, bool EncodedByteAlign, bool FillBits);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int RowBytes() const { return (width_ + 7) / 8; }
  bool FillBits() const { return fillBits_; }

  // Each decodes the whole input from its first bit into Output, which is grown to Height() rows
  // (zero-filled) when it is shorter. Only DecodeGroup3TwoD raises: "First scanline must be 1D
  // encoded." when the first row is tagged two-dimensional, and "tag must be either 1 or 2." for a
  // bad fill order (which the other two note in ErrorText() instead).
  void DecodeGroup3OneD(TCCITTByteArray& Output, std::string_view Input);
  void DecodeGroup3TwoD(TCCITTByteArray& Output, std::string_view Input);
  void DecodeGroup4(TCCITTByteArray& Output, std::string_view Input);
  // The same decodings row by row, the mode chosen as the filter's K parameter does (below 0 Group 4,
  // 0 Group 3 one-dimensional, above 0 two-dimensional): no raster of the whole picture is made. Rows
  // the data does not reach are not handed over (they are white). Raises as the decoding of that mode.
  void DecodeRows(int K, std::string_view Input, const TCCITTRowSink& Sink);

  // The first error met by the last decoding; empty when the data was sound.
  const std::string& ErrorText() const { return error_; }
  // Rows that broke off on damaged data or on an early end-of-line code.
  int DamagedRows() const { return damagedRows_; }

 private:
  // Where the decodings write their rows: the whole raster, or one row handed to a sink.
  class RowTarget;
  // The input in most-significant-bit-first order; false (with the error noted) for a bad fill order.
  bool PrepareInput(std::string_view input);
  void DecodeGroup3(RowTarget& target, bool twoD);
  void DecodeGroup4(RowTarget& target);
  void NoteError(const std::string& text);

  int width_;
  int height_;
  int fillOrder_;
  bool byteAlignedRows_;
  bool fillBits_;         // kept for callers that ask; end-of-line codes are found with or without fill bits
  std::string reversed_;  // the input with every byte's bits reversed, for fill order 2
  std::string_view input_;
  std::string error_;
  int damagedRows_ = 0;
};
