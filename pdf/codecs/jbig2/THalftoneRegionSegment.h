#pragma once
// Pattern dictionaries and the halftone regions that draw with their patterns.
#include <vector>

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
  std::vector<TJBIG2Bitmap*> patterns;
};

class THalftoneRegionSegment : public TRegionSegment {
 public:
  using TRegionSegment::TRegionSegment;
  void ParseData() override;

  THalftoneRegionFlags flags;
};
