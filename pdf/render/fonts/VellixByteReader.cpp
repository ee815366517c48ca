#include "pdf/render/fonts/VellixByteReader.h"

uint8_t TVellixByteReader::U8() {
  if (position_ >= data_.size()) {
    overrun_ = true;
    return 0;
  }
  return static_cast<uint8_t>(data_[position_++]);
}

uint16_t TVellixByteReader::U16BE() {
  const uint16_t high = U8();
  return static_cast<uint16_t>(high << 8 | U8());
}

uint32_t TVellixByteReader::U32BE() {
  const uint32_t high = U16BE();
  return high << 16 | U16BE();
}

uint16_t TVellixByteReader::U16LE() {
  const uint16_t low = U8();
  return static_cast<uint16_t>(low | U8() << 8);
}

uint32_t TVellixByteReader::U32LE() {
  const uint32_t low = U16LE();
  return low | static_cast<uint32_t>(U16LE()) << 16;
}

std::string_view TVellixByteReader::Bytes(size_t count) {
  const size_t available = Remaining();
  if (count > available) {
    overrun_ = true;
    count = available;
  }
  std::string_view result = data_.substr(position_ < data_.size() ? position_ : data_.size(), count);
  Skip(count);
  return result;
}
