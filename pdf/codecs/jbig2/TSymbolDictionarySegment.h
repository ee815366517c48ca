#pragma once
// Symbol dictionaries (the symbols text regions place) and text region segments.
#include <memory>
#include <vector>

#include "pdf/codecs/jbig2/THuffmanDecoder.h"
#include "pdf/codecs/jbig2/TRegionSegment.h"

class TArithmeticDecoderStats;

class TSymbolDictionaryFlags : public TFlags {
 public:
  void Decode(uint32_t flags) override;
};

class TTextRegionFlags : public TFlags {
 public:
  void Decode(uint32_t flags) override;
};

class TTextRegionHuffmanFlags : public TFlags {
 public:
  void Decode(uint32_t flags) override;
};

// How refinement/aggregate-coded symbols are read: as the standard has it (all false), or as some
// encoders wrote them.
struct TSymbolCodingReading {
  // Symbol IDs as wide as the symbols decoded so far need, not as all the dictionary's symbols.
  bool runningCodeLength = false;
  // A one-instance symbol coded by the text region procedure like the aggregates of several.
  bool singleAsAggregate = false;
};

class TSymbolDictionarySegment : public TSegment {
 public:
  using TSegment::TSegment;
  ~TSymbolDictionarySegment() override;
  void ParseData() override;

  TSymbolDictionaryFlags flags;
  int atX[4] = {0, 0, 0, 0};
  int atY[4] = {0, 0, 0, 0};
  int refinementAtX[2] = {0, 0};
  int refinementAtY[2] = {0, 0};
  uint32_t numberOfExportedSymbols = 0;
  uint32_t numberOfNewSymbols = 0;
  std::vector<TJBIG2Bitmap*> exportedSymbols;
  std::unique_ptr<TArithmeticDecoderStats> retainedGeneric;
  std::unique_ptr<TArithmeticDecoderStats> retainedRefinement;

 private:
  // The new symbols from the segment's data (the header read), and the export runs.
  void DecodeSymbols(const std::vector<TJBIG2Bitmap*>& inputs, TSymbolDictionarySegment* last,
                     const TSymbolCodingReading& reading);
};

class TTextRegionSegment : public TRegionSegment {
 public:
  using TRegionSegment::TRegionSegment;
  void ParseData() override;

  TTextRegionFlags flags;
  TTextRegionHuffmanFlags huffmanFlags;
  int refinementAtX[2] = {0, 0};
  int refinementAtY[2] = {0, 0};
  uint32_t numberOfInstances = 0;
};

// The smallest n with 2^n >= count.
int JBIG2CodeLength(uint64_t count);
