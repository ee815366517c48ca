#include "pdf/codecs/ccitt/CCITTBitReader.h"

namespace ccitt {

uint32_t BitReader::Peek(int n) const {
  if (n <= 0) return 0;
  // Four bytes from the current byte hold any 24 bits that start inside it.
  const uint64_t byte = position_ / 8;
  uint32_t window = 0;
  for (uint64_t i = 0; i < 4; ++i) {
    const uint64_t index = byte + i;
    window = (window << 8) | (index < data_.size() ? uint8_t(data_[size_t(index)]) : 0u);
  }
  const int shift = 32 - int(position_ % 8) - n;
  return (window >> shift) & ((1u << n) - 1);
}

uint64_t BitReader::ZerosAhead() const {
  if (AtEnd()) return 0;
  uint64_t position = position_;
  // Bit by bit to the next byte boundary, then whole zero bytes, then bit by bit again.
  auto bitAt = [&](uint64_t p) { return (uint8_t(data_[size_t(p / 8)]) >> (7 - p % 8)) & 1u; };
  while (position < totalBits_ && position % 8 != 0) {
    if (bitAt(position)) return position - position_;
    ++position;
  }
  while (position < totalBits_ && data_[size_t(position / 8)] == 0) position += 8;
  while (position < totalBits_) {
    if (bitAt(position)) return position - position_;
    ++position;
  }
  return totalBits_ - position_;
}

bool BitReader::SkipEndOfLine() {
  const uint64_t zeros = ZerosAhead();
  if (zeros < 11 || zeros >= BitsLeft()) return false;
  position_ += zeros + 1;
  return true;
}

bool BitReader::SeekEndOfLine() {
  while (!AtEnd()) {
    const uint64_t zeros = ZerosAhead();
    if (zeros >= BitsLeft()) break;
    if (zeros >= 11) return true;
    position_ += zeros + 1;
  }
  position_ = totalBits_;
  return false;
}

}  // namespace ccitt
