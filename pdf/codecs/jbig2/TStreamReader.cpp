#include "pdf/codecs/jbig2/TStreamReader.h"

#include "pdf/codecs/jbig2/EJBIG2Error.h"

TStreamReader::TStreamReader(std::span<const uint8_t> bytes) : bytes_(bytes), limit_(bytes_.size()) {}

TStreamReader::TStreamReader(std::vector<uint8_t>&& bytes)
    : owned_(std::move(bytes)), bytes_(owned_), limit_(owned_.size()) {}

int TStreamReader::ReadByte() {
  if (position_ >= limit_) throw EJBIG2Error("read past the end of the data");
  return bytes_[position_++];
}

int TStreamReader::ReadBit() {
  if (position_ >= limit_) throw EJBIG2Error("read past the end of the data");
  int bit = (bytes_[position_] >> bitPosition_) & 1;
  if (bitPosition_ == 0) {
    bitPosition_ = 7;
    ++position_;
  } else {
    --bitPosition_;
  }
  return bit;
}

uint32_t TStreamReader::ReadBits(int count) {
  if (count < 0 || count > 32) throw EJBIG2Error("bad bit count");
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 1) | static_cast<uint32_t>(ReadBit());
  return value;
}

void TStreamReader::ReadBytes(uint8_t* target, size_t count) {
  if (count > Remaining()) throw EJBIG2Error("read past the end of the data");
  for (size_t i = 0; i < count; ++i) target[i] = bytes_[position_++];
}

void TStreamReader::Skip(long long count) {
  long long target = static_cast<long long>(position_) + count;
  if (target < 0 || target > static_cast<long long>(limit_)) throw EJBIG2Error("skip outside the data");
  position_ = static_cast<size_t>(target);
}

void TStreamReader::AlignToByte() {
  if (bitPosition_ != 7) {
    bitPosition_ = 7;
    ++position_;
  }
}

uint32_t TStreamReader::ReadUInt32() {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<uint32_t>(ReadByte());
  return value;
}

uint16_t TStreamReader::ReadUInt16() {
  int high = ReadByte();
  return static_cast<uint16_t>((high << 8) | ReadByte());
}

int TStreamReader::ReadSignedByte() {
  int value = ReadByte();
  return value >= 0x80 ? value - 0x100 : value;
}

int TStreamReader::ReadByteOrFF() {
  if (position_ >= limit_) {
    ++position_;
    return 0xFF;
  }
  return bytes_[position_++];
}

int TStreamReader::PeekByteOrFF(size_t offset) const {
  size_t at = position_ + offset;
  return at < limit_ ? bytes_[at] : 0xFF;
}

void TStreamReader::SetPosition(size_t position) {
  if (position > limit_) throw EJBIG2Error("position outside the data");
  position_ = position;
  bitPosition_ = 7;
}

void TStreamReader::SetLimit(size_t end) {
  if (end > bytes_.size()) throw EJBIG2Error("segment runs past the end of the data");
  limit_ = end;
}
