#pragma once
// Big-endian byte and most-significant-first bit reader over the bytes of one JBIG2 stream.
//
// Every read is bounded by a limit (the end of the data, or the end of the segment being decoded):
// a read beyond it throws EJBIG2Error, so damaged lengths never read outside the array. The
// arithmetic decoder takes its bytes through ReadByteOrFF, which yields 0xFF at the limit as the
// coder's end-of-data rule expects.
//
// The reader views the bytes it is given and copies nothing: they must outlive every read. Only a
// temporary vector is moved in and kept, so that a reader made from one does not dangle.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class TStreamReader {
 public:
  explicit TStreamReader(std::span<const uint8_t> bytes);
  explicit TStreamReader(std::vector<uint8_t>&& bytes);
  TStreamReader(const TStreamReader&) = delete;
  TStreamReader& operator=(const TStreamReader&) = delete;

  int ReadByte();
  int ReadBit();
  uint32_t ReadBits(int count);  // 0..32 bits, the first one most significant
  void ReadBytes(uint8_t* target, size_t count);
  void Skip(long long count);
  void AlignToByte();
  bool AtEnd() const { return position_ >= limit_; }

  uint32_t ReadUInt32();
  int32_t ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }
  uint16_t ReadUInt16();
  int ReadSignedByte();

  // The next byte, or 0xFF when the limit is reached (the position still advances).
  int ReadByteOrFF();
  // The byte at an offset from the position, or 0xFF beyond the limit; nothing is consumed.
  int PeekByteOrFF(size_t offset) const;

  // Where the reader stands, to the bit, and a return there.
  struct Mark {
    size_t position = 0;
    int bitPosition = 7;
  };
  Mark GetMark() const { return {position_, bitPosition_}; }
  void ReturnTo(const Mark& mark) {
    position_ = mark.position;
    bitPosition_ = mark.bitPosition;
  }

  size_t Position() const { return position_; }
  void SetPosition(size_t position);  // byte-aligned; may stand at the limit, not beyond it
  size_t Size() const { return bytes_.size(); }
  size_t Limit() const { return limit_; }
  size_t Remaining() const { return position_ < limit_ ? limit_ - position_ : 0; }
  // Narrows reads to [position, end); end must not lie beyond the data.
  void SetLimit(size_t end);
  void ClearLimit() { limit_ = bytes_.size(); }

 private:
  std::vector<uint8_t> owned_;  // empty unless a temporary was handed over
  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
  size_t limit_ = 0;
  int bitPosition_ = 7;  // 7: the next bit is the most significant one of the current byte
};
