#pragma once
// Reads fax data bit by bit, most significant bit of each byte first. Bits past the end of the data
// read as 0, so a code at the very end can always be looked up; callers ask AtEnd() before they start
// a code.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ccitt {

class BitReader {
 public:
  explicit BitReader(std::string_view data) : data_(data), totalBits_(uint64_t(data.size()) * 8) {}

  // The next n bits (n at most 24) without moving.
  uint32_t Peek(int n) const;
  uint32_t Read(int n) {
    const uint32_t value = Peek(n);
    Skip(n);
    return value;
  }
  void Skip(int n) { position_ += uint64_t(n); }
  // Moves to the start of the next byte unless already at one.
  void Align() { position_ = (position_ + 7) & ~uint64_t{7}; }

  bool AtEnd() const { return position_ >= totalBits_; }
  // True when nothing but zero bits is left (padding after the last row).
  bool OnlyZerosLeft() const { return ZerosAhead() >= BitsLeft(); }
  // Number of zero bits from the current position up to the next 1 bit (or the end of the data).
  uint64_t ZerosAhead() const;
  uint64_t BitsLeft() const { return AtEnd() ? 0 : totalBits_ - position_; }

  // An end-of-line code is eleven or more zero bits (fill bits included) and a 1 bit.
  // Steps over one when it comes next; false (not moving) when none does.
  bool SkipEndOfLine();
  // Moves to the start of the next end-of-line code; false (at the end) when there is none.
  bool SeekEndOfLine();

  uint64_t BitPosition() const { return position_; }
  void SetBitPosition(uint64_t position) { position_ = position; }
  // Whole bytes touched so far.
  size_t BytesConsumed() const { return size_t((position_ + 7) / 8); }

 private:
  std::string_view data_;
  uint64_t totalBits_;
  uint64_t position_ = 0;
};

}  // namespace ccitt
