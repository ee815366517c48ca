#include "pdf/codecs/ccitt/CCITTRowDecoder.h"

#include <algorithm>

#include "pdf/codecs/ccitt/CCITTCodeTables.h"
#include "pdf/codecs/ccitt/CCITTErrors.h"

namespace ccitt {
namespace {

constexpr int kSentinels = 3;
// Runs longer than any row are cut here, so many make-up codes cannot overflow the sum.
constexpr int kLongestRun = 1 << 24;

// Eleven zero bits start an end-of-line code (or the fill bits before one); no run or mode code does.
bool EndOfLineAhead(const BitReader& reader) { return reader.Peek(kEolBits) <= kEolCode; }

}  // namespace

void PaintBlack(uint8_t* row, int from, int to) {
  if (from >= to) return;
  int first = from / 8;
  const int last = (to - 1) / 8;
  const uint8_t headMask = uint8_t(0xFF >> (from % 8));
  const uint8_t tailMask = uint8_t(0xFF << (7 - (to - 1) % 8));
  if (first == last) {
    row[first] |= headMask & tailMask;
    return;
  }
  row[first++] |= headMask;
  std::fill(row + first, row + last, uint8_t(0xFF));
  row[last] |= tailMask;
}

RowDecoder::RowDecoder(BitReader& reader, int width)
    : reader_(reader),
      width_(width),
      reference_(size_t(width) + 2 + kSentinels, width),
      current_(size_t(width) + 2 + kSentinels, width) {}

void RowDecoder::StartImage() { std::fill(reference_.begin(), reference_.end(), width_); }

void RowDecoder::Record(int position) {
  if (currentCount_ >= width_ + 2) throw ECCITTError(ccitt_text::kInvalidCode);
  current_[size_t(currentCount_++)] = position;
}

void RowDecoder::SetReference(const std::vector<int>& elements, int count) {
  std::copy(elements.begin(), elements.begin() + count, reference_.begin());
  std::fill(reference_.begin() + count, reference_.end(), width_);
}

void RowDecoder::FinishRow() { SetReference(current_, currentCount_); }

void RowDecoder::FinishRowFromPixels(const uint8_t* row) {
  int count = 0;
  bool black = false;
  for (int x = 0; x < width_ && count < width_ + 2; ++x) {
    const bool pixel = (row[x / 8] >> (7 - x % 8)) & 1;
    if (pixel != black) {
      current_[size_t(count++)] = x;
      black = pixel;
    }
  }
  SetReference(current_, count);
}

int RowDecoder::ReadRun(bool black, bool stopAtEol, bool* eol) {
  int total = 0;
  for (;;) {
    if (reader_.AtEnd()) throw ECCITTError(ccitt_text::kInvalidCode);
    if (EndOfLineAhead(reader_)) {
      if (stopAtEol) {
        *eol = true;
        return total;
      }
      throw ECCITTError(black ? ccitt_text::kEolInBlackRun : ccitt_text::kEolInWhiteRun);
    }
    const RunCode& code =
        black ? LookupBlack(reader_.Peek(kBlackLookupBits)) : LookupWhite(reader_.Peek(kWhiteLookupBits));
    if (code.run < 0) throw ECCITTError(ccitt_text::kInvalidCode);
    reader_.Skip(code.bits);
    total = std::min(total + code.run, kLongestRun);
    if (code.Terminating()) return total;
  }
}

RowEnd RowDecoder::DecodeOneD(uint8_t* row) {
  currentCount_ = 0;
  int position = 0;
  bool black = false;
  while (position < width_) {
    bool eol = false;
    const int run = ReadRun(black, true, &eol);
    if (eol) return RowEnd::EndOfLine;
    const int end = std::min(position + run, width_);
    if (black) PaintBlack(row, position, end);
    position = end;
    Record(position);
    black = !black;
  }
  return RowEnd::Complete;
}

RowEnd RowDecoder::DecodeTwoD(uint8_t* row, Scheme scheme) {
  const char* invalid = scheme == Scheme::Group4 ? ccitt_text::kInvalid2DGroup4 : ccitt_text::kInvalid2DGroup3;
  currentCount_ = 0;
  int a0 = -1;  // just left of the first pixel
  bool black = false;
  size_t b1Index = 0;
  while (a0 < width_) {
    if (reader_.AtEnd()) throw ECCITTError(invalid);
    // b1: the first changing element of the reference row right of a0 whose colour is the opposite of
    // a0's (even indexes start black runs); the sentinels at the width end the search.
    const size_t parity = black ? 1 : 0;
    size_t i = b1Index > 0 ? b1Index - 1 : 0;
    while (reference_[i] <= a0 || (i & 1) != parity) ++i;
    b1Index = i;
    const int b1 = reference_[i];
    const int b2 = reference_[i + 1];
    const int start = std::max(a0, 0);

    const ModeCode& code = LookupMode(reader_.Peek(kModeLookupBits));
    switch (code.mode) {
      case Mode::Pass:
        reader_.Skip(code.bits);
        if (black) PaintBlack(row, start, b2);
        a0 = b2;
        break;
      case Mode::Horizontal: {
        reader_.Skip(code.bits);
        const int first = ReadRun(black, false, nullptr);
        const int second = ReadRun(!black, false, nullptr);
        const int a1 = std::min(start + first, width_);
        const int a2 = std::min(a1 + second, width_);
        if (black)
          PaintBlack(row, start, a1);
        else
          PaintBlack(row, a1, a2);
        Record(a1);
        Record(a2);
        a0 = a2;
        break;
      }
      case Mode::V0:
      case Mode::VR1:
      case Mode::VR2:
      case Mode::VR3:
      case Mode::VL1:
      case Mode::VL2:
      case Mode::VL3: {
        reader_.Skip(code.bits);
        const int a1 = std::min(b1 + VerticalOffset(code.mode), width_);
        if (a1 < start) throw ECCITTError(invalid);
        if (black) PaintBlack(row, start, a1);
        Record(a1);
        a0 = a1;
        black = !black;
        break;
      }
      case Mode::Extension:
        // Only the uncompressed mode (extension 111) is defined, and only in Group 4 data.
        if (scheme != Scheme::Group4 || (reader_.Peek(kModeLookupBits + 3) & 7) != 7) throw ECCITTError(invalid);
        reader_.Skip(kModeLookupBits + 3);
        a0 = start;
        ReadUncompressed(row, a0, black, invalid);
        break;
      case Mode::Invalid:
        // An end-of-line code: in Group 3 it cuts the row short; in Group 4 it can only be the end
        // of the block, due where a row would start.
        if (EndOfLineAhead(reader_) && !reader_.OnlyZerosLeft()) {
          if (scheme == Scheme::Group3) return RowEnd::EndOfLine;
          if (a0 < 0) return RowEnd::EndOfBlock;
        }
        throw ECCITTError(invalid);
    }
  }
  return RowEnd::Complete;
}

// Pixels one by one: up to four white pixels and a black one per code, five white pixels, or the exit
// code with up to four white pixels and the colour of the next run.
void RowDecoder::ReadUncompressed(uint8_t* row, int& a0, bool& black, const char* invalidText) {
  int position = a0;
  auto emit = [&](bool pixelBlack, int count) {
    if (count == 0) return;
    if (position + count > width_) throw ECCITTError(invalidText);
    if (pixelBlack != black) {
      Record(position);
      black = pixelBlack;
    }
    if (pixelBlack) PaintBlack(row, position, position + count);
    position += count;
  };
  for (;;) {
    if (reader_.AtEnd()) throw ECCITTError(invalidText);
    const uint32_t next = reader_.Peek(12);
    int zeros = 0;
    while (zeros < 12 && !((next >> (11 - zeros)) & 1)) ++zeros;
    if (zeros > 10) throw ECCITTError(invalidText);
    reader_.Skip(zeros + 1);
    if (zeros <= 4) {
      emit(false, zeros);
      emit(true, 1);
    } else if (zeros == 5) {
      emit(false, 5);
    } else {
      emit(false, zeros - 6);
      const bool nextBlack = reader_.Read(1) != 0;
      if (nextBlack != black) {
        Record(position);
        black = nextBlack;
      }
      a0 = position;
      return;
    }
  }
}

}  // namespace ccitt
