#include "pdf/codecs/ccitt/VellixCCITT.h"

#include "pdf/codecs/ccitt/CCITTBitReader.h"
#include "pdf/codecs/ccitt/CCITTRowDecoder.h"
#include "pdf/codecs/ccitt/TCCITTGroup4Rows.h"
#include "platform/graphics/bitmap.h"

namespace {

uint8_t ReverseBits(uint8_t b) {
  b = uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

}  // namespace

TVLXCCITTDecoder::TVLXCCITTDecoder(int Width, int Height, int FillOrder, bool EncodedByteAlign, bool FillBits)
    : width_(Width), height_(Height), fillOrder_(FillOrder), byteAlignedRows_(EncodedByteAlign), fillBits_(FillBits) {
  try {
    platform::CheckImageSize(Width, Height, platform::PixelFormat::Mono1);
  } catch (const platform::ImageError& e) {
    throw ECCITTError(e.what());
  }
}

void TVLXCCITTDecoder::NoteError(const std::string& text) {
  if (error_.empty()) error_ = text;
}

bool TVLXCCITTDecoder::PrepareInput(TCCITTByteArray& output, std::string_view input) {
  error_.clear();
  damagedRows_ = 0;
  const size_t size = size_t(height_) * size_t(RowBytes());
  if (output.size() < size) output.resize(size, 0);
  if (fillOrder_ == 1) {
    input_ = input;
    return true;
  }
  if (fillOrder_ == 2) {
    reversed_.resize(input.size());
    for (size_t i = 0; i < input.size(); ++i) reversed_[i] = char(ReverseBits(uint8_t(input[i])));
    input_ = reversed_;
    return true;
  }
  NoteError(ccitt_text::kBadFillOrder);
  return false;
}

void TVLXCCITTDecoder::DecodeGroup3OneD(TCCITTByteArray& Output, std::string_view Input) {
  if (!PrepareInput(Output, Input)) return;
  DecodeGroup3(Output, false);
}

void TVLXCCITTDecoder::DecodeGroup3TwoD(TCCITTByteArray& Output, std::string_view Input) {
  if (!PrepareInput(Output, Input)) throw ECCITTError(ccitt_text::kBadFillOrder);
  DecodeGroup3(Output, true);
}

// Each row may be preceded by an end-of-line code and, in two-dimensional data, is preceded by a tag
// bit (1: coded as runs, 0: coded against the row above). An end-of-line code where a row's first code
// is due ends the image (the return-to-control sequence of six of them).
void TVLXCCITTDecoder::DecodeGroup3(TCCITTByteArray& output, bool twoD) {
  ccitt::BitReader reader(input_);
  ccitt::RowDecoder rows(reader, width_);
  rows.StartImage();
  bool sawEndOfLine = false;
  const size_t rowBytes = size_t(RowBytes());
  for (int r = 0; r < height_; ++r) {
    uint8_t* row = output.data() + size_t(r) * rowBytes;
    if (byteAlignedRows_) reader.Align();
    if (reader.AtEnd() || reader.OnlyZerosLeft()) break;
    const bool endOfLine = reader.SkipEndOfLine();
    // Some coders put an end-of-line code before the first row only; the codes mark the rows once one
    // stands before a later row.
    sawEndOfLine = sawEndOfLine || (endOfLine && r > 0);
    bool oneD = true;
    if (twoD) {
      if (reader.AtEnd()) break;
      oneD = reader.Read(1) == 1;
    }
    if (endOfLine && reader.ZerosAhead() >= 11) break;
    if (twoD && r == 0 && !oneD) throw ECCITTError(ccitt_text::kFirstRowNot1D);
    try {
      const ccitt::RowEnd end = oneD ? rows.DecodeOneD(row) : rows.DecodeTwoD(row, ccitt::Scheme::Group3);
      // Where end-of-line codes mark the rows, a row that ends anywhere else was read wrongly (a
      // two-dimensional row below a damaged one, say): the next row starts at the next code.
      const bool inStep = !sawEndOfLine || reader.ZerosAhead() >= 11 || reader.OnlyZerosLeft();
      if (end == ccitt::RowEnd::Complete && inStep) {
        rows.FinishRow();
      } else {
        ++damagedRows_;
        rows.FinishRowFromPixels(row);
        if (!inStep) {
          NoteError(ccitt_text::kRowWithoutEol);
          if (!reader.SeekEndOfLine()) break;
        }
      }
    } catch (const ECCITTError& e) {
      NoteError(e.what());
      ++damagedRows_;
      rows.FinishRowFromPixels(row);
      // Without end-of-line codes there is no telling where the next row starts.
      if (!sawEndOfLine || !reader.SeekEndOfLine()) break;
    }
  }
}

void TVLXCCITTDecoder::DecodeGroup4(TCCITTByteArray& Output, std::string_view Input) {
  if (!PrepareInput(Output, Input)) return;
  TCCITTGroup4Rows rows(input_, width_, byteAlignedRows_);
  const size_t rowBytes = size_t(RowBytes());
  for (int r = 0; r < height_; ++r) {
    if (!rows.NextRow(Output.data() + size_t(r) * rowBytes)) break;
    if (!rows.ErrorText().empty()) {
      NoteError(rows.ErrorText());
      ++damagedRows_;
      break;
    }
  }
}
