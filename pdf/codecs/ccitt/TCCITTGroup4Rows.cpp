#include "pdf/codecs/ccitt/TCCITTGroup4Rows.h"

#include <cstring>

#include "pdf/codecs/ccitt/CCITTErrors.h"
#include "platform/graphics/bitmap.h"

namespace {

int CheckedWidth(int width) {
  if (width < 1 || width > platform::kMaxImageSide)
    throw ECCITTError("Fax image width " + std::to_string(width) + " is not supported");
  return width;
}

}  // namespace

TCCITTGroup4Rows::TCCITTGroup4Rows(std::string_view data, int width, bool byteAlignedRows)
    : width_(CheckedWidth(width)), byteAligned_(byteAlignedRows), reader_(data), rows_(reader_, width_) {
  rows_.StartImage();
}

bool TCCITTGroup4Rows::NextRow(uint8_t* row) {
  std::memset(row, 0, size_t(RowBytes()));
  if (finished_) return false;
  if (reader_.AtEnd() || reader_.OnlyZerosLeft()) {
    finished_ = true;
    return false;
  }
  try {
    if (rows_.DecodeTwoD(row, ccitt::Scheme::Group4) == ccitt::RowEnd::EndOfBlock) {
      // The end-of-block code is two end-of-line codes.
      reader_.SkipEndOfLine();
      reader_.SkipEndOfLine();
      endOfBlock_ = true;
      finished_ = true;
      return false;
    }
  } catch (const ECCITTError& e) {
    error_ = e.what();
    finished_ = true;
    return true;
  }
  rows_.FinishRow();
  if (byteAligned_) reader_.Align();
  return true;
}
