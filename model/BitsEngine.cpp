/*
 * Packs numbers of arbitrary bit width into bytes and unpacks them again, and builds the rectangle
 * record on top of that. Writing and reading share one store of pending bits, so an engine on a
 * two-way stream must be flushed before it changes direction. The free functions find the common
 * field width that WriteRect puts in front of its four values and ReadRect takes from there.
 */
#include "model/BitsEngine.h"

#include <algorithm>
#include <string>

#include "platform/errors.h"

int GetBitsCount(uint32_t value) {
  int n = 0;
  while (n < 32 && (static_cast<uint64_t>(value) >> n) != 0) ++n;
  return n;
}

int GetSignedBitsCount(int64_t value, int extra) {
  if (value == 0) return 0;
  // Adding 1 before the negation keeps the lowest int64_t from overflowing; the 1 is put back in
  // unsigned arithmetic.
  uint64_t amount = value < 0 ? static_cast<uint64_t>(-(value + 1)) + 1 : static_cast<uint64_t>(value);
  int n = 0;
  while (n < 64 && (amount >> n) != 0) ++n;
  return n + extra;
}

// Widened before the negation, since -INT32_MIN does not fit into 32 bits.
static uint32_t AbsAmount(int32_t v) {
  return v < 0 ? static_cast<uint32_t>(-(static_cast<int64_t>(v))) : static_cast<uint32_t>(v);
}

uint32_t GetMaxAbs(int32_t a, int32_t b, int32_t c, int32_t d) {
  return std::max({AbsAmount(a), AbsAmount(b), AbsAmount(c), AbsAmount(d)});
}

TSWFRectRecord NormalizeSWFRect(const TSWFRect& rect, bool toTwips) {
  TSWFRectRecord r;
  r.Xmin = std::min(rect.Left, rect.Right);
  r.Xmax = std::max(rect.Left, rect.Right);
  r.Ymin = std::min(rect.Top, rect.Bottom);
  r.Ymax = std::max(rect.Top, rect.Bottom);
  if (toTwips) {
    auto twips = [](int32_t v) {
      // Multiplied in 64 bits so that the range test sees the true product: 107374182 gives
      // 2147483640 and passes, 107374183 raises.
      int64_t t = static_cast<int64_t>(v) * 20;
      if (t < INT32_MIN || t > INT32_MAX) throw platform::ConvertError("SWF rectangle out of range");
      return static_cast<int32_t>(t);
    };
    r.Xmin = twips(r.Xmin);
    r.Xmax = twips(r.Xmax);
    r.Ymin = twips(r.Ymin);
    r.Ymax = twips(r.Ymax);
  }
  return r;
}

void TBitsEngine::PutByte(uint8_t byte) {
  if (!out_) throw platform::IOError("SWF bit writer has no output stream");
  out_->put(static_cast<char>(byte));
  if (!*out_) throw platform::IOError("Stream write error");
}

void TBitsEngine::WriteBits(uint32_t value, int count) {
  if (count <= 0) return;
  if (count > 32) count = 32;
  // A shift by 32 is undefined for a 32-bit value, so the full width skips the mask.
  uint64_t masked = count == 32 ? value : (value & ((1u << count) - 1));
  // At most 7 pending and 32 new bits meet here, so 64 bits suffice. With 101 pending, five bits
  // 11111 make 10111111, and the byte 0xBF goes out.
  uint64_t bits = (static_cast<uint64_t>(pending_) << count) | masked;
  int total = pendingCount_ + count;
  while (total >= 8) {
    PutByte(static_cast<uint8_t>(bits >> (total - 8)));
    total -= 8;
  }
  pending_ = static_cast<uint8_t>(bits & ((1u << total) - 1));
  pendingCount_ = total;
}

void TBitsEngine::FlushBits(bool write) {
  // The pending bits move to the high end of the byte: 101 is written as 10100000, or 0xA0.
  if (pendingCount_ > 0 && write) PutByte(static_cast<uint8_t>(pending_ << (8 - pendingCount_)));
  pending_ = 0;
  pendingCount_ = 0;
}

void TBitsEngine::WriteRect(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax) {
  // The largest amount sets the width of all four. For 0, 12000, 0, 16000 that is 14 bits plus the
  // sign, 15; with the 5-bit width the record has 65 bits and fills 9 bytes.
  int nbits = GetSignedBitsCount(GetMaxAbs(xmin, xmax, ymin, ymax), 1);
  // Tested before the first bit goes out, because 31 is the most a 5-bit width can say.
  if (nbits > 31) throw platform::ConvertError("SWF rectangle coordinate out of range");
  WriteBits(static_cast<uint32_t>(nbits), 5);
  WriteSBits(xmin, nbits);
  WriteSBits(xmax, nbits);
  WriteSBits(ymin, nbits);
  WriteSBits(ymax, nbits);
  FlushBits(true);
}

void TBitsEngine::WriteTRect(const TSWFRect& rect) {
  TSWFRectRecord r = NormalizeSWFRect(rect, false);
  WriteRect(r.Xmin, r.Xmax, r.Ymin, r.Ymax);
}

uint8_t TBitsEngine::ReadByte() {
  if (!in_) throw platform::IOError("SWF bit reader has no input stream");
  int c = in_->get();
  if (c == std::char_traits<char>::eof()) throw platform::IOError("Stream read error: unexpected end of data");
  return static_cast<uint8_t>(c);
}

uint16_t TBitsEngine::ReadWord() {
  uint8_t low = ReadByte();
  uint8_t high = ReadByte();
  return static_cast<uint16_t>(low | (high << 8));
}

uint32_t TBitsEngine::ReadUBits(int count) {
  if (count < 1) return 0;
  if (count > 32) count = 32;
  uint64_t result = 0;
  // Uses up the pending bits and fetches a byte until the rest of the request fits into the
  // current one. Reading 5 bits from 0x78 gives 01111, or 15, and leaves three bits pending.
  while (count > pendingCount_) {
    result = (result << pendingCount_) | pending_;
    count -= pendingCount_;
    pending_ = ReadByte();
    pendingCount_ = 8;
  }
  result = (result << count) | (static_cast<uint32_t>(pending_) >> (pendingCount_ - count));
  pendingCount_ -= count;
  pending_ = static_cast<uint8_t>(pending_ & ((1u << pendingCount_) - 1));
  return static_cast<uint32_t>(result);
}

int32_t TBitsEngine::ReadSBits(int count) {
  uint32_t value = ReadUBits(count);
  // Fills the bits above the sign bit with ones: 101 read as 3 bits becomes -3. At 32 bits the
  // value already has its sign, and the shift would be undefined.
  if (count >= 1 && count < 32 && (value & (1u << (count - 1)))) value |= ~((1u << count) - 1);
  return static_cast<int32_t>(value);
}

TSWFRectRecord TBitsEngine::ReadRect() {
  TSWFRectRecord r;
  int nbits = static_cast<int>(ReadUBits(5));
  r.Xmin = ReadSBits(nbits);
  r.Xmax = ReadSBits(nbits);
  r.Ymin = ReadSBits(nbits);
  r.Ymax = ReadSBits(nbits);
  // Drops the padding, so the next read starts at a whole byte.
  FlushBits(false);
  return r;
}
