#pragma once
// A reader over bytes held in memory, for the font and table formats. Reading past the end gives
// zeros and sets Overrun, so a damaged file can never make a read leave the buffer.
#include <cstddef>
#include <cstdint>
#include <string_view>

class TVellixByteReader {
 public:
  explicit TVellixByteReader(std::string_view data) : data_(data) {}

  size_t Position() const { return position_; }
  size_t Size() const { return data_.size(); }
  size_t Remaining() const { return position_ < data_.size() ? data_.size() - position_ : 0; }
  bool Overrun() const { return overrun_; }
  // Positions beyond the end are kept (later reads give zeros).
  void Seek(size_t position) { position_ = position; }
  void Skip(size_t count) { position_ = count > SIZE_MAX - position_ ? SIZE_MAX : position_ + count; }

  uint8_t U8();
  int8_t S8() { return static_cast<int8_t>(U8()); }
  uint16_t U16BE();
  int16_t S16BE() { return static_cast<int16_t>(U16BE()); }
  uint32_t U32BE();
  uint16_t U16LE();
  uint32_t U32LE();
  int32_t S32LE() { return static_cast<int32_t>(U32LE()); }
  // Up to count bytes from the position; fewer when the data ends first.
  std::string_view Bytes(size_t count);

 private:
  std::string_view data_;
  size_t position_ = 0;
  bool overrun_ = false;
};
