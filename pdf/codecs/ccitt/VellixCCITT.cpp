#include "pdf/codecs/ccitt/VellixCCITT.h"

#include <algorithm>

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

class TVLXCCITTDecoder::RowTarget {
 public:
  RowTarget(TCCITTByteArray* whole, const TCCITTRowSink* sink, size_t rowBytes)
      : whole_(whole), sink_(sink), rowBytes_(rowBytes) {
    if (!whole_) scratch_.resize(rowBytes_);
  }
  // The row's memory, white.
  uint8_t* Row(int r) {
    if (whole_) return whole_->data() + size_t(r) * rowBytes_;
    std::fill(scratch_.begin(), scratch_.end(), uint8_t(0));
    return scratch_.data();
  }
  // The row as far as it was decoded.
  void Done(int r) {
    if (sink_) (*sink_)(r, scratch_.data());
  }

 private:
  TCCITTByteArray* whole_;
  const TCCITTRowSink* sink_;
  size_t rowBytes_;
  std::vector<uint8_t> scratch_;
};

bool TVLXCCITTDecoder::PrepareInput(std::string_view input) {
  error_.clear();
  damagedRows_ = 0;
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

namespace {

void GrowToRaster(TCCITTByteArray& output, int height, int rowBytes) {
  const size_t size = size_t(height) * size_t(rowBytes);
  if (output.size() < size) output.resize(size, 0);
}

}  // namespace

void TVLXCCITTDecoder::DecodeGroup3OneD(TCCITTByteArray& Output, std::string_view Input) {
  GrowToRaster(Output, height_, RowBytes());
  if (!PrepareInput(Input)) return;
  RowTarget target(&Output, nullptr, size_t(RowBytes()));
  DecodeGroup3(target, false);
}

void TVLXCCITTDecoder::DecodeGroup3TwoD(TCCITTByteArray& Output, std::string_view Input) {
  GrowToRaster(Output, height_, RowBytes());
  if (!PrepareInput(Input)) throw ECCITTError(ccitt_text::kBadFillOrder);
  RowTarget target(&Output, nullptr, size_t(RowBytes()));
  DecodeGroup3(target, true);
}

void TVLXCCITTDecoder::DecodeGroup4(TCCITTByteArray& Output, std::string_view Input) {
  GrowToRaster(Output, height_, RowBytes());
  if (!PrepareInput(Input)) return;
  RowTarget target(&Output, nullptr, size_t(RowBytes()));
  DecodeGroup4(target);
}

void TVLXCCITTDecoder::DecodeRows(int K, std::string_view Input, const TCCITTRowSink& Sink) {
  if (!PrepareInput(Input)) {
    if (K > 0) throw ECCITTError(ccitt_text::kBadFillOrder);
    return;
  }
  RowTarget target(nullptr, &Sink, size_t(RowBytes()));
  if (K < 0)
    DecodeGroup4(target);
  else
    DecodeGroup3(target, K > 0);
}

// Each row may be preceded by an end-of-line code and, in two-dimensional data, is preceded by a tag
// bit (1: coded as runs, 0: coded against the row above). An end-of-line code where a row's first code
// is due ends the image (the return-to-control sequence of six of them).
void TVLXCCITTDecoder::DecodeGroup3(RowTarget& target, bool twoD) {
  ccitt::BitReader reader(input_);
  ccitt::RowDecoder rows(reader, width_);
  rows.StartImage();
  bool sawEndOfLine = false;
  for (int r = 0; r < height_; ++r) {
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
    uint8_t* row = target.Row(r);
    try {
      const ccitt::RowEnd end = oneD ? rows.DecodeOneD(row) : rows.DecodeTwoD(row, ccitt::Scheme::Group3);
      // Where end-of-line codes mark the rows, a row that ends anywhere else was read wrongly (a
      // two-dimensional row below a damaged one, say): the next row starts at the next code.
      const bool inStep = !sawEndOfLine || reader.ZerosAhead() >= 11 || reader.OnlyZerosLeft();
      if (end == ccitt::RowEnd::Complete && inStep) {
        rows.FinishRow();
        target.Done(r);
      } else {
        ++damagedRows_;
        rows.FinishRowFromPixels(row);
        target.Done(r);
        if (!inStep) {
          NoteError(ccitt_text::kRowWithoutEol);
          if (!reader.SeekEndOfLine()) break;
        }
      }
    } catch (const ECCITTError& e) {
      NoteError(e.what());
      ++damagedRows_;
      rows.FinishRowFromPixels(row);
      target.Done(r);
      // Without end-of-line codes there is no telling where the next row starts.
      if (!sawEndOfLine || !reader.SeekEndOfLine()) break;
    }
  }
}

void TVLXCCITTDecoder::DecodeGroup4(RowTarget& target) {
  TCCITTGroup4Rows rows(input_, width_, byteAlignedRows_);
  for (int r = 0; r < height_; ++r) {
    if (!rows.NextRow(target.Row(r))) break;
    target.Done(r);
    if (!rows.ErrorText().empty()) {
      NoteError(rows.ErrorText());
      ++damagedRows_;
      break;
    }
  }
}
