#pragma once
// Pattern dictionaries and the halftone regions that draw with their patterns.
#include "pdf/codecs/jbig2/TRegionSegment.h"

class TPatternDictionaryFlags : public TFlags {
 public:
  void Decode(uint32_t flags) override;
};

class THalftoneRegionFlags : public TFlags {
 public:
  void Decode(uint32_t flags) override;
};

class TPatternDictionarySegment : public TSegment {
 public:
  using TSegment::TSegment;
  void ParseData() override;

  TPatternDictionaryFlags flags;
  int width = 0;   // HDPW
  int height = 0;  // HDPH
  uint32_t grayMax = 0;
  // The patterns side by side, pattern k in the columns [k * width, (k + 1) * width): drawn from
  // there, they need no bitmap each. Null until the dictionary is decoded.
  TJBIG2Bitmap* collective = nullptr;
  long long count = 0;
};

class THalftoneRegionSegment : public TRegionSegment {
 public:
  using TRegionSegment::TRegionSegment;
  void ParseData() override;

  THalftoneRegionFlags flags;
};
