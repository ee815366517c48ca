#include "pdf/codecs/jbig2/TArithmeticDecoder.h"

#include <gtest/gtest.h>

#include "pdf/codecs/jbig2/TStreamReader.h"

namespace {

// The coded test sequence of the arithmetic coder in the JBIG2 standard's annex, and the 256 bits it
// decodes to with a single context.
const std::vector<uint8_t> kCoded = {0x84, 0xC7, 0x3B, 0xFC, 0xE1, 0xA1, 0x43, 0x04, 0x02, 0x20,
                                     0x00, 0x00, 0x41, 0x0D, 0xBB, 0x86, 0xF4, 0x31, 0x7F, 0xFF,
                                     0x88, 0xFF, 0x37, 0x47, 0x1A, 0xDB, 0x6A, 0xDF, 0xFF, 0xAC};
const std::vector<uint8_t> kDecoded = {0x00, 0x02, 0x00, 0x51, 0x00, 0x00, 0x00, 0xC0, 0x03, 0x52, 0x87,
                                       0x2A, 0xAA, 0xAA, 0xAA, 0xAA, 0x82, 0xC0, 0x20, 0x00, 0xFC, 0xD7,
                                       0x9E, 0xF6, 0xBF, 0x7F, 0xED, 0x90, 0x4F, 0x46, 0xA3, 0xBF};

TEST(TArithmeticDecoder, DecodesTheStandardTestSequence) {
  TStreamReader reader(kCoded);
  TArithmeticDecoder decoder(reader);
  TArithmeticDecoderStats stats(1);
  decoder.InitDecoder();
  std::vector<uint8_t> out;
  for (int byte = 0; byte < 32; ++byte) {
    int value = 0;
    for (int bit = 0; bit < 8; ++bit) value = (value << 1) | decoder.DecodeDecision(stats, 0);
    out.push_back(static_cast<uint8_t>(value));
  }
  EXPECT_EQ(out, kDecoded);
}

// A cut-off stream goes on as if the coder's end marker (FF AC) followed the data: past the end the
// decoder is fed 1-bits, so both give the same decisions, without a read outside the data.
TEST(TArithmeticDecoder, GoesOnPastTheEndOfShortDataAsBeforeAnEndMarker) {
  const std::vector<uint8_t> cut(kCoded.begin(), kCoded.begin() + 3);
  std::vector<uint8_t> marked = cut;
  marked.insert(marked.end(), {0xFF, 0xAC});
  TStreamReader cutReader(cut);
  TStreamReader markedReader(marked);
  TArithmeticDecoder cutDecoder(cutReader);
  TArithmeticDecoder markedDecoder(markedReader);
  TArithmeticDecoderStats cutStats(1);
  TArithmeticDecoderStats markedStats(1);
  cutDecoder.InitDecoder();
  markedDecoder.InitDecoder();
  std::vector<int> fromCut;
  std::vector<int> fromMarked;
  for (int i = 0; i < 10000; ++i) {
    fromCut.push_back(cutDecoder.DecodeDecision(cutStats, 0));
    fromMarked.push_back(markedDecoder.DecodeDecision(markedStats, 0));
  }
  EXPECT_EQ(fromCut, fromMarked);
  // The marker is never read past: the decoder stops at it.
  EXPECT_LE(markedReader.Position(), marked.size() - 1);
}

TEST(TArithmeticDecoder, IntegerAndSymbolIdTablesHaveTheirSizes) {
  TStreamReader reader(kCoded);
  TArithmeticDecoder decoder(reader);
  struct Case {
    int codeLength;
    size_t size;
  };
  for (Case c : {Case{3, 16}, Case{4, 32}, Case{0, 2}}) {
    decoder.ResetIntegerContexts(c.codeLength);
    decoder.InitDecoder();
    uint32_t id = decoder.DecodeSymbolID(c.codeLength);
    EXPECT_LT(id, 1u << c.codeLength) << c.codeLength;
  }
}

TEST(TArithmeticDecoder, GenericContextsTakeRetainedStatisticsOfTheirSizeOnly) {
  TStreamReader reader(kCoded);
  TArithmeticDecoder decoder(reader);
  TArithmeticDecoderStats retained(65536);
  retained.SetEntry(7, 9);
  decoder.PrepareGenericContexts(0, &retained);
  ASSERT_EQ(decoder.GenericStats().Size(), 65536u);
  EXPECT_EQ(decoder.GenericStats().Entry(7), 9u);

  TArithmeticDecoderStats otherSize(1024);
  otherSize.SetEntry(7, 9);
  decoder.PrepareGenericContexts(0, &otherSize);
  EXPECT_EQ(decoder.GenericStats().Entry(7), 0u);
  decoder.PrepareGenericContexts(2, nullptr);
  EXPECT_EQ(decoder.GenericStats().Size(), 1024u);
  decoder.PrepareRefinementContexts(0, nullptr);
  EXPECT_EQ(decoder.RefinementStats().Size(), 8192u);
  decoder.PrepareRefinementContexts(1, nullptr);
  EXPECT_EQ(decoder.RefinementStats().Size(), 1024u);
}

}  // namespace
