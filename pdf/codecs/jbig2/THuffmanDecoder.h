#pragma once
// The Huffman decoder of JBIG2: table lines, the fifteen standard tables and the assignment of
// prefix codes to lines given by their prefix lengths.
#include <cstdint>
#include <vector>

#include "pdf/codecs/jbig2/TArithmeticDecoder.h"

class TStreamReader;

// One line of a code table. rangeLength -1 ends the table, -2 marks the out-of-band line and -3 the
// lower range line (its values lie below rangeLow; 32 more bits give the distance).
struct THuffmanLine {
  int32_t rangeLow = 0;
  int32_t prefixLength = 0;
  int32_t rangeLength = 0;
  uint32_t prefixCode = 0;
};

using THuffmanTable = std::vector<THuffmanLine>;

inline constexpr int32_t kHuffmanEnd = -1;
inline constexpr int32_t kHuffmanOOB = -2;
inline constexpr int32_t kHuffmanLower = -3;

class THuffmanDecoder {
 public:
  explicit THuffmanDecoder(TStreamReader& reader) : reader_(reader) {}

  TJBIG2Int DecodeValue(const THuffmanTable& table);
  int ReadBit();
  uint32_t ReadBits(int count);
  void AlignToByte();
  TStreamReader& Reader() { return reader_; }

  // Orders `count` lines (the table's end line follows them) by prefix length, drops those of
  // length 0 and gives every line its code. Lengths above 32 are damaged data.
  static THuffmanTable AssignPrefixCodes(THuffmanTable lines, int count);
  // A fresh copy of standard table A to O ('A' .. 'O').
  static THuffmanTable StandardTable(char name);

 private:
  TStreamReader& reader_;
};
