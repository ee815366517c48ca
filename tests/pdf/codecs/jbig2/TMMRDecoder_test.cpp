#include "pdf/codecs/jbig2/TMMRDecoder.h"

#include <gtest/gtest.h>

#include "pdf/codecs/jbig2/TStreamReader.h"

namespace {

std::vector<uint8_t> Pack(const std::string& bits) {
  std::vector<uint8_t> out((bits.size() + 7) / 8, 0);
  for (size_t i = 0; i < bits.size(); ++i)
    if (bits[i] == '1') out[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
  return out;
}

TEST(TMMRDecoder, ModeCodesInSequence) {
  // pass, horizontal, V0, VR1, VL1, VR2, VL2, VR3, VL3
  TStreamReader reader(
      Pack("0001"
           "001"
           "1"
           "011"
           "010"
           "000011"
           "000010"
           "0000011"
           "0000010"));
  TMMRDecoder mmr(reader);
  mmr.Restart();
  for (int expected : {TMMRDecoder::kPass, TMMRDecoder::kHorizontal, TMMRDecoder::kV0, TMMRDecoder::kVR1,
                       TMMRDecoder::kVL1, TMMRDecoder::kVR2, TMMRDecoder::kVL2, TMMRDecoder::kVR3, TMMRDecoder::kVL3})
    EXPECT_EQ(mmr.NextModeCode(), expected);
  // Past the data only zero bits come, which are no mode code: a decoding loop stops there.
  EXPECT_EQ(mmr.NextModeCode(), TMMRDecoder::kInvalid);
  EXPECT_EQ(mmr.NextModeCode(), TMMRDecoder::kInvalid);
}

TEST(TMMRDecoder, RunCodesWithMakeUpAndExtendedCodes) {
  struct Case {
    std::string bits;
    bool white;
    std::vector<int> runs;
  };
  const Case cases[] = {
      {"11011"
       "1000",
       true,
       {64, 3}},
      {"00110101"
       "0111",
       true,
       {0, 2}},
      {"010011011"
       "00110100",
       true,
       {1728, 63}},
      {"00000001000"
       "000000011111",
       true,
       {1792, 2560}},
      {"0000001111"
       "10",
       false,
       {64, 3}},
      {"0000110111"
       "000001100111",
       false,
       {0, 63}},
      {"0000001100101"
       "00000001101",
       false,
       {1728, 1920}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    TStreamReader reader(Pack(c.bits));
    TMMRDecoder mmr(reader);
    mmr.Restart();
    for (int run : c.runs) EXPECT_EQ(c.white ? mmr.NextWhiteRun() : mmr.NextBlackRun(), run);
  }
}

TEST(TMMRDecoder, EndOfBlockIsConsumedAndTheReaderStandsAfterIt) {
  // V0, then the end-of-block code, then a byte that belongs to what follows.
  std::vector<uint8_t> bytes = Pack(
      "1"
      "000000000001"
      "000000000001"
      "0000000");
  bytes.push_back(0xAB);
  TStreamReader reader(bytes);
  TMMRDecoder mmr(reader);
  mmr.Restart();
  EXPECT_EQ(mmr.NextModeCode(), TMMRDecoder::kV0);
  mmr.FinishUnknownLength();
  EXPECT_EQ(reader.Position(), 4u);
  EXPECT_EQ(reader.ReadByte(), 0xAB);
}

TEST(TMMRDecoder, KnownLengthPlacesTheReaderAtTheEndOfTheData) {
  TStreamReader reader(std::vector<uint8_t>{0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0x55});
  TMMRDecoder mmr(reader);
  mmr.Restart();
  EXPECT_EQ(mmr.NextModeCode(), TMMRDecoder::kV0);
  EXPECT_EQ(mmr.NextModeCode(), TMMRDecoder::kInvalid);  // read ahead into later bytes
  mmr.SkipToByteCount(9);
  EXPECT_EQ(reader.ReadByte(), 0x55);
}

}  // namespace
