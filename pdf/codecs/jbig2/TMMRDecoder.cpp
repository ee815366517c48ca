#include "pdf/codecs/jbig2/TMMRDecoder.h"

#include <array>
#include <cstring>

#include "pdf/codecs/jbig2/EJBIG2Error.h"
#include "pdf/codecs/jbig2/TStreamReader.h"

namespace {

struct Code {
  const char* bits;
  int value;
};

// ITU-T T.4 run codes: terminating codes 0-63, make-up codes, and the make-up codes 1792-2560
// both colours share.
constexpr Code kWhiteCodes[] = {
    {"00110101", 0},     {"000111", 1},       {"0111", 2},         {"1000", 3},         {"1011", 4},
    {"1100", 5},         {"1110", 6},         {"1111", 7},         {"10011", 8},        {"10100", 9},
    {"00111", 10},       {"01000", 11},       {"001000", 12},      {"000011", 13},      {"110100", 14},
    {"110101", 15},      {"101010", 16},      {"101011", 17},      {"0100111", 18},     {"0001100", 19},
    {"0001000", 20},     {"0010111", 21},     {"0000011", 22},     {"0000100", 23},     {"0101000", 24},
    {"0101011", 25},     {"0010011", 26},     {"0100100", 27},     {"0011000", 28},     {"00000010", 29},
    {"00000011", 30},    {"00011010", 31},    {"00011011", 32},    {"00010010", 33},    {"00010011", 34},
    {"00010100", 35},    {"00010101", 36},    {"00010110", 37},    {"00010111", 38},    {"00101000", 39},
    {"00101001", 40},    {"00101010", 41},    {"00101011", 42},    {"00101100", 43},    {"00101101", 44},
    {"00000100", 45},    {"00000101", 46},    {"00001010", 47},    {"00001011", 48},    {"01010010", 49},
    {"01010011", 50},    {"01010100", 51},    {"01010101", 52},    {"00100100", 53},    {"00100101", 54},
    {"01011000", 55},    {"01011001", 56},    {"01011010", 57},    {"01011011", 58},    {"01001010", 59},
    {"01001011", 60},    {"00110010", 61},    {"00110011", 62},    {"00110100", 63},    {"11011", 64},
    {"10010", 128},      {"010111", 192},     {"0110111", 256},    {"00110110", 320},   {"00110111", 384},
    {"01100100", 448},   {"01100101", 512},   {"01101000", 576},   {"01100111", 640},   {"011001100", 704},
    {"011001101", 768},  {"011010010", 832},  {"011010011", 896},  {"011010100", 960},  {"011010101", 1024},
    {"011010110", 1088}, {"011010111", 1152}, {"011011000", 1216}, {"011011001", 1280}, {"011011010", 1344},
    {"011011011", 1408}, {"010011000", 1472}, {"010011001", 1536}, {"010011010", 1600}, {"011000", 1664},
    {"010011011", 1728},
};

constexpr Code kBlackCodes[] = {
    {"0000110111", 0},
    {"010", 1},
    {"11", 2},
    {"10", 3},
    {"011", 4},
    {"0011", 5},
    {"0010", 6},
    {"00011", 7},
    {"000101", 8},
    {"000100", 9},
    {"0000100", 10},
    {"0000101", 11},
    {"0000111", 12},
    {"00000100", 13},
    {"00000111", 14},
    {"000011000", 15},
    {"0000010111", 16},
    {"0000011000", 17},
    {"0000001000", 18},
    {"00001100111", 19},
    {"00001101000", 20},
    {"00001101100", 21},
    {"00000110111", 22},
    {"00000101000", 23},
    {"00000010111", 24},
    {"00000011000", 25},
    {"000011001010", 26},
    {"000011001011", 27},
    {"000011001100", 28},
    {"000011001101", 29},
    {"000001101000", 30},
    {"000001101001", 31},
    {"000001101010", 32},
    {"000001101011", 33},
    {"000011010010", 34},
    {"000011010011", 35},
    {"000011010100", 36},
    {"000011010101", 37},
    {"000011010110", 38},
    {"000011010111", 39},
    {"000001101100", 40},
    {"000001101101", 41},
    {"000011011010", 42},
    {"000011011011", 43},
    {"000001010100", 44},
    {"000001010101", 45},
    {"000001010110", 46},
    {"000001010111", 47},
    {"000001100100", 48},
    {"000001100101", 49},
    {"000001010010", 50},
    {"000001010011", 51},
    {"000000100100", 52},
    {"000000110111", 53},
    {"000000111000", 54},
    {"000000100111", 55},
    {"000000101000", 56},
    {"000001011000", 57},
    {"000001011001", 58},
    {"000000101011", 59},
    {"000000101100", 60},
    {"000001011010", 61},
    {"000001100110", 62},
    {"000001100111", 63},
    {"0000001111", 64},
    {"000011001000", 128},
    {"000011001001", 192},
    {"000001011011", 256},
    {"000000110011", 320},
    {"000000110100", 384},
    {"000000110101", 448},
    {"0000001101100", 512},
    {"0000001101101", 576},
    {"0000001001010", 640},
    {"0000001001011", 704},
    {"0000001001100", 768},
    {"0000001001101", 832},
    {"0000001110010", 896},
    {"0000001110011", 960},
    {"0000001110100", 1024},
    {"0000001110101", 1088},
    {"0000001110110", 1152},
    {"0000001110111", 1216},
    {"0000001010010", 1280},
    {"0000001010011", 1344},
    {"0000001010100", 1408},
    {"0000001010101", 1472},
    {"0000001011010", 1536},
    {"0000001011011", 1600},
    {"0000001100100", 1664},
    {"0000001100101", 1728},
};

constexpr Code kSharedMakeUp[] = {
    {"00000001000", 1792},  {"00000001100", 1856},  {"00000001101", 1920},  {"000000010010", 1984},
    {"000000010011", 2048}, {"000000010100", 2112}, {"000000010101", 2176}, {"000000010110", 2240},
    {"000000010111", 2304}, {"000000011100", 2368}, {"000000011101", 2432}, {"000000011110", 2496},
    {"000000011111", 2560},
};

// ITU-T T.6 mode codes, in the order of TMMRDecoder::Mode.
constexpr Code kModeCodes[] = {
    {"0001", TMMRDecoder::kPass},  {"001", TMMRDecoder::kHorizontal}, {"1", TMMRDecoder::kV0},
    {"011", TMMRDecoder::kVR1},    {"010", TMMRDecoder::kVL1},        {"000011", TMMRDecoder::kVR2},
    {"000010", TMMRDecoder::kVL2}, {"0000011", TMMRDecoder::kVR3},    {"0000010", TMMRDecoder::kVL3},
};

// A lookup by the next `Bits` bits: the value and the code length (0: no code starts so).
template <int Bits>
struct Lookup {
  std::array<int16_t, 1 << Bits> value{};
  std::array<uint8_t, 1 << Bits> length{};

  template <size_t N>
  void Add(const Code (&codes)[N]) {
    for (const Code& c : codes) {
      int len = static_cast<int>(std::strlen(c.bits));
      uint32_t prefix = 0;
      for (int i = 0; i < len; ++i) prefix = (prefix << 1) | static_cast<uint32_t>(c.bits[i] == '1');
      uint32_t first = prefix << (Bits - len);
      for (uint32_t k = 0; k < (1u << (Bits - len)); ++k) {
        value[first + k] = static_cast<int16_t>(c.value);
        length[first + k] = static_cast<uint8_t>(len);
      }
    }
  }
};

const Lookup<12>& WhiteLookup() {
  static const Lookup<12> table = [] {
    Lookup<12> t;
    t.Add(kWhiteCodes);
    t.Add(kSharedMakeUp);
    return t;
  }();
  return table;
}

const Lookup<13>& BlackLookup() {
  static const Lookup<13> table = [] {
    Lookup<13> t;
    t.Add(kBlackCodes);
    t.Add(kSharedMakeUp);
    return t;
  }();
  return table;
}

const Lookup<7>& ModeLookup() {
  static const Lookup<7> table = [] {
    Lookup<7> t;
    t.Add(kModeCodes);
    return t;
  }();
  return table;
}

}  // namespace

void TMMRDecoder::Restart() {
  reader_.AlignToByte();
  buffer_ = 0;
  bits_ = 0;
  taken_ = 0;
  consumed_ = 0;
  start_ = reader_.Position();
}

uint32_t TMMRDecoder::Peek(int count) {
  while (bits_ < count) {
    // Past the limit zero bits come in; ReadByteOrFF's 0xFF is for the arithmetic coder.
    int byte = reader_.Remaining() > 0 ? reader_.ReadByte() : 0;
    buffer_ = (buffer_ << 8) | static_cast<uint64_t>(byte);
    bits_ += 8;
    ++taken_;
  }
  return static_cast<uint32_t>((buffer_ >> (bits_ - count)) & ((uint64_t{1} << count) - 1));
}

int TMMRDecoder::NextModeCode() {
  const Lookup<7>& table = ModeLookup();
  uint32_t index = Peek(7);
  if (table.length[index] == 0) return kInvalid;
  Consume(table.length[index]);
  return table.value[index];
}

int TMMRDecoder::NextWhiteRun() {
  const Lookup<12>& table = WhiteLookup();
  uint32_t index = Peek(12);
  if (table.length[index] == 0) {
    Consume(1);
    return 1;
  }
  Consume(table.length[index]);
  return table.value[index];
}

int TMMRDecoder::NextBlackRun() {
  const Lookup<13>& table = BlackLookup();
  uint32_t index = Peek(13);
  if (table.length[index] == 0) {
    Consume(1);
    return 1;
  }
  Consume(table.length[index]);
  return table.value[index];
}

uint32_t TMMRDecoder::Peek24Bits() { return Peek(24); }

void TMMRDecoder::FinishUnknownLength() {
  // End of block: two end-of-line codes, 000000000001 twice.
  if (Peek(24) == 0x001001) Consume(24);
  size_t end = start_ + static_cast<size_t>((consumed_ + 7) / 8);
  reader_.SetPosition(end < reader_.Limit() ? end : reader_.Limit());
}

void TMMRDecoder::SkipToByteCount(long long count) {
  if (count < 0) throw EJBIG2Error("bad MMR data length");
  long long end = static_cast<long long>(start_) + count;
  if (end > static_cast<long long>(reader_.Limit())) throw EJBIG2Error("MMR data runs past its segment");
  reader_.SetPosition(static_cast<size_t>(end));
}
