#pragma once
// Group 4 (MMR) fax data decoded row by row from a byte string: the form both the fax filter and
// JBIG2's MMR-coded regions need. The first row is coded against an imaginary white row.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pdf/codecs/ccitt/CCITTBitReader.h"
#include "pdf/codecs/ccitt/CCITTRowDecoder.h"

class TCCITTGroup4Rows {
 public:
  // `data` must outlive the object. Each row starts on a byte boundary with byteAlignedRows. Raises
  // ECCITTError for a width outside 1..30000.
  TCCITTGroup4Rows(std::string_view data, int width, bool byteAlignedRows = false);

  int Width() const { return width_; }
  // Bytes of one row: ceil(width / 8).
  int RowBytes() const { return (width_ + 7) / 8; }

  // Writes the next row into `row` (RowBytes() bytes, cleared first; a 1 bit is black) and returns
  // true, also for a row that broke off on damaged data (it keeps the pixels decoded before the damage,
  // ErrorText() says what was wrong, and no row follows). False, with `row` white, once the data has
  // ended: by the end-of-block code, by running out, or after damage.
  bool NextRow(uint8_t* row);

  bool Finished() const { return finished_; }
  bool EndOfBlock() const { return endOfBlock_; }
  // The text of the error that ended decoding; empty when none.
  const std::string& ErrorText() const { return error_; }
  // Bytes of the data read so far (the end-of-block code included once it was met).
  size_t BytesConsumed() const { return reader_.BytesConsumed(); }

 private:
  int width_;
  bool byteAligned_;
  ccitt::BitReader reader_;
  ccitt::RowDecoder rows_;
  bool finished_ = false;
  bool endOfBlock_ = false;
  std::string error_;
};
