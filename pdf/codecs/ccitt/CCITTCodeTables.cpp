#include "pdf/codecs/ccitt/CCITTCodeTables.h"

#include <stdexcept>
#include <string_view>
#include <vector>

namespace ccitt {
namespace {

// Terminating codes, run lengths 0 to 63, in order.
constexpr std::string_view kWhiteTerminating[64] = {
    "00110101", "000111",   "0111",     "1000",     "1011",     "1100",     "1110",     "1111",
    "10011",    "10100",    "00111",    "01000",    "001000",   "000011",   "110100",   "110101",
    "101010",   "101011",   "0100111",  "0001100",  "0001000",  "0010111",  "0000011",  "0000100",
    "0101000",  "0101011",  "0010011",  "0100100",  "0011000",  "00000010", "00000011", "00011010",
    "00011011", "00010010", "00010011", "00010100", "00010101", "00010110", "00010111", "00101000",
    "00101001", "00101010", "00101011", "00101100", "00101101", "00000100", "00000101", "00001010",
    "00001011", "01010010", "01010011", "01010100", "01010101", "00100100", "00100101", "01011000",
    "01011001", "01011010", "01011011", "01001010", "01001011", "00110010", "00110011", "00110100"};

constexpr std::string_view kBlackTerminating[64] = {
    "0000110111",   "010",          "11",           "10",           "011",          "0011",         "0010",
    "00011",        "000101",       "000100",       "0000100",      "0000101",      "0000111",      "00000100",
    "00000111",     "000011000",    "0000010111",   "0000011000",   "0000001000",   "00001100111",  "00001101000",
    "00001101100",  "00000110111",  "00000101000",  "00000010111",  "00000011000",  "000011001010", "000011001011",
    "000011001100", "000011001101", "000001101000", "000001101001", "000001101010", "000001101011", "000011010010",
    "000011010011", "000011010100", "000011010101", "000011010110", "000011010111", "000001101100", "000001101101",
    "000011011010", "000011011011", "000001010100", "000001010101", "000001010110", "000001010111", "000001100100",
    "000001100101", "000001010010", "000001010011", "000000100100", "000000110111", "000000111000", "000000100111",
    "000000101000", "000001011000", "000001011001", "000000101011", "000000101100", "000001011010", "000001100110",
    "000001100111"};

// Make-up codes, run lengths 64 to 1728 in steps of 64.
constexpr std::string_view kWhiteMakeUp[27] = {
    "11011",     "10010",     "010111",    "0110111",   "00110110",  "00110111",  "01100100",
    "01100101",  "01101000",  "01100111",  "011001100", "011001101", "011010010", "011010011",
    "011010100", "011010101", "011010110", "011010111", "011011000", "011011001", "011011010",
    "011011011", "010011000", "010011001", "010011010", "011000",    "010011011"};

constexpr std::string_view kBlackMakeUp[27] = {
    "0000001111",    "000011001000",  "000011001001",  "000001011011",  "000000110011",  "000000110100",
    "000000110101",  "0000001101100", "0000001101101", "0000001001010", "0000001001011", "0000001001100",
    "0000001001101", "0000001110010", "0000001110011", "0000001110100", "0000001110101", "0000001110110",
    "0000001110111", "0000001010010", "0000001010011", "0000001010100", "0000001010101", "0000001011010",
    "0000001011011", "0000001100100", "0000001100101"};

// Extended make-up codes, run lengths 1792 to 2560 in steps of 64, the same for both colours.
constexpr std::string_view kExtendedMakeUp[13] = {
    "00000001000",  "00000001100",  "00000001101",  "000000010010", "000000010011", "000000010100", "000000010101",
    "000000010110", "000000010111", "000000011100", "000000011101", "000000011110", "000000011111"};

uint32_t BitsOf(std::string_view text) {
  uint32_t value = 0;
  for (char c : text) value = (value << 1) | (c == '1' ? 1u : 0u);
  return value;
}

// Every index whose leading bits are the code gets the entry; two codes claiming one index would mean
// a table that is not prefix-free, i.e. a typing error in the tables above.
template <typename Entry>
void Place(std::vector<Entry>& table, int lookupBits, std::string_view code, Entry entry) {
  const int free = lookupBits - int(code.size());
  const uint32_t first = BitsOf(code) << free;
  for (uint32_t i = 0; i < (1u << free); ++i) {
    if (table[first | i].bits != 0) throw std::logic_error("fax code tables overlap");
    table[first | i] = entry;
  }
}

std::vector<RunCode> BuildRunTable(const std::string_view (&terminating)[64], const std::string_view (&makeUp)[27],
                                   int lookupBits) {
  std::vector<RunCode> table(size_t{1} << lookupBits);
  auto add = [&](std::string_view code, int run) {
    Place(table, lookupBits, code, RunCode{int16_t(run), uint8_t(code.size())});
  };
  for (int i = 0; i < 64; ++i) add(terminating[i], i);
  for (int i = 0; i < 27; ++i) add(makeUp[i], 64 * (i + 1));
  for (int i = 0; i < 13; ++i) add(kExtendedMakeUp[i], 1792 + 64 * i);
  return table;
}

std::vector<ModeCode> BuildModeTable() {
  std::vector<ModeCode> table(size_t{1} << kModeLookupBits);
  const std::pair<Mode, std::string_view> codes[] = {
      {Mode::Pass, "0001"},   {Mode::Horizontal, "001"},   {Mode::V0, "1"},    {Mode::VR1, "011"},
      {Mode::VR2, "000011"},  {Mode::VR3, "0000011"},      {Mode::VL1, "010"}, {Mode::VL2, "000010"},
      {Mode::VL3, "0000010"}, {Mode::Extension, "0000001"}};
  for (const auto& [mode, code] : codes) Place(table, kModeLookupBits, code, ModeCode{mode, uint8_t(code.size())});
  return table;
}

}  // namespace

const RunCode& LookupWhite(uint32_t next) {
  static const std::vector<RunCode> table = BuildRunTable(kWhiteTerminating, kWhiteMakeUp, kWhiteLookupBits);
  return table[next & ((1u << kWhiteLookupBits) - 1)];
}

const RunCode& LookupBlack(uint32_t next) {
  static const std::vector<RunCode> table = BuildRunTable(kBlackTerminating, kBlackMakeUp, kBlackLookupBits);
  return table[next & ((1u << kBlackLookupBits) - 1)];
}

const ModeCode& LookupMode(uint32_t next) {
  static const std::vector<ModeCode> table = BuildModeTable();
  return table[next & ((1u << kModeLookupBits) - 1)];
}

int VerticalOffset(Mode mode) {
  switch (mode) {
    case Mode::VR1:
      return 1;
    case Mode::VR2:
      return 2;
    case Mode::VR3:
      return 3;
    case Mode::VL1:
      return -1;
    case Mode::VL2:
      return -2;
    case Mode::VL3:
      return -3;
    default:
      return 0;
  }
}

}  // namespace ccitt
