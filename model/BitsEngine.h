#pragma once
// Bit-level reading and writing of SWF records, most significant bit first, and the RECT record
// that holds a movie's frame size (in twips, 20 to the pixel).
#include <cstdint>
#include <istream>
#include <ostream>

// A rectangle as the callers hold it: left, top, right, bottom.
struct TSWFRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The RECT record's fields.
struct TSWFRectRecord {
  int32_t Xmin = 0, Xmax = 0, Ymin = 0, Ymax = 0;
};

// Number of bits needed to hold `value`: the smallest n from 1 to 32 with value < 2^n; 0 for 0.
int GetBitsCount(uint32_t value);
// 0 for 0; otherwise GetBitsCount of the absolute amount plus `extra` (1 for the sign bit).
int GetSignedBitsCount(int64_t value, int extra);
// The largest absolute amount of the four values (INT32_MIN gives 2^31, hence the wider result).
uint32_t GetMaxAbs(int32_t a, int32_t b, int32_t c, int32_t d);
// Orders the corners (Xmin <= Xmax, Ymin <= Ymax); with `toTwips` each value is multiplied by 20.
TSWFRectRecord NormalizeSWFRect(const TSWFRect& rect, bool toTwips);

class TBitsEngine {
 public:
  explicit TBitsEngine(std::istream& in) : in_(&in) {}
  explicit TBitsEngine(std::ostream& out) : out_(&out) {}
  explicit TBitsEngine(std::iostream& stream) : in_(&stream), out_(&stream) {}

  // Appends the low `count` bits (0..32) of `value`, most significant first.
  void WriteBits(uint32_t value, int count);
  void WriteSBits(int32_t value, int count) { WriteBits(static_cast<uint32_t>(value), count); }
  void WriteUBits(uint32_t value, int count) { WriteBits(value & 0xFFu, count); }
  // Pads the pending bits with zeros to a whole byte and writes it when `write` is set; in any
  // case the pending bits are dropped, so the next read or write starts at a byte boundary.
  void FlushBits(bool write);

  // Writes a RECT: Nbits in 5 bits, then Xmin, Xmax, Ymin, Ymax, padded to a byte. Raises
  // platform::ConvertError when a coordinate needs more than the 31 bits the record can hold.
  void WriteRect(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax);
  void WriteTRect(const TSWFRect& rect);

  // Straight from the stream; reading past its end raises platform::IOError.
  uint8_t ReadByte();
  uint16_t ReadWord();  // little-endian

  uint32_t ReadUBits(int count);  // 0 for count < 1
  int32_t ReadSBits(int count);   // sign-extended from bit count - 1
  TSWFRectRecord ReadRect();

 private:
  void PutByte(uint8_t byte);

  std::istream* in_ = nullptr;
  std::ostream* out_ = nullptr;
  uint8_t pending_ = 0;   // pending bits in the low end
  int pendingCount_ = 0;  // 0..7
};
