#include "pdf/codecs/jbig2/THuffmanDecoder.h"

#include "pdf/codecs/jbig2/EJBIG2Error.h"
#include "pdf/codecs/jbig2/TStreamReader.h"

TJBIG2Int THuffmanDecoder::DecodeValue(const THuffmanTable& table) {
  TJBIG2Int result;
  uint32_t code = 0;
  int length = 0;
  for (const THuffmanLine& line : table) {
    if (line.rangeLength == kHuffmanEnd) break;
    if (line.prefixLength <= 0) continue;
    // Read up to the line's full prefix length before comparing, even when lengths jump.
    while (length < line.prefixLength) {
      code = (code << 1) | static_cast<uint32_t>(reader_.ReadBit());
      ++length;
    }
    if (code != line.prefixCode) continue;
    if (line.rangeLength == kHuffmanOOB) {
      result.oob = true;
    } else if (line.rangeLength == kHuffmanLower) {
      int64_t value = static_cast<int64_t>(line.rangeLow) - reader_.ReadBits(32);
      if (value < INT32_MIN) throw EJBIG2Error("Huffman value out of range");
      result.value = static_cast<int32_t>(value);
    } else if (line.rangeLength > 0) {
      int64_t value = static_cast<int64_t>(line.rangeLow) + reader_.ReadBits(line.rangeLength);
      if (value > INT32_MAX) throw EJBIG2Error("Huffman value out of range");
      result.value = static_cast<int32_t>(value);
    } else {
      result.value = line.rangeLow;
    }
    return result;
  }
  result.oob = true;
  return result;
}

int THuffmanDecoder::ReadBit() { return reader_.ReadBit(); }
uint32_t THuffmanDecoder::ReadBits(int count) { return reader_.ReadBits(count); }
void THuffmanDecoder::AlignToByte() { reader_.AlignToByte(); }

THuffmanTable THuffmanDecoder::AssignPrefixCodes(THuffmanTable lines, int count) {
  if (count < 0 || static_cast<size_t>(count) > lines.size()) throw EJBIG2Error("bad code table");
  lines.resize(static_cast<size_t>(count));
  for (const THuffmanLine& line : lines)
    if (line.prefixLength < 0 || line.prefixLength > 32) throw EJBIG2Error("bad prefix length");
  // Stable selection by prefix length; lines of length 0 are not part of the code.
  THuffmanTable ordered;
  ordered.reserve(lines.size() + 1);
  for (int length = 1; length <= 32; ++length)
    for (const THuffmanLine& line : lines)
      if (line.prefixLength == length) ordered.push_back(line);
  uint64_t code = 0;
  for (size_t i = 0; i < ordered.size(); ++i) {
    if (i > 0) code = (code + 1) << (ordered[i].prefixLength - ordered[i - 1].prefixLength);
    // Lengths that claim more codes than exist make the code ambiguous.
    if (code >> ordered[i].prefixLength) throw EJBIG2Error("over-full code table");
    ordered[i].prefixCode = static_cast<uint32_t>(code);
  }
  ordered.push_back({0, 0, kHuffmanEnd, 0});
  return ordered;
}
