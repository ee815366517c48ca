#pragma once
// Region segments: the region segment information field every region starts with, placing a region's
// result on its page or keeping it as an intermediate result, and the generic and generic refinement
// regions. Halftone and text regions derive from TRegionSegment in files of their own.
#include "pdf/codecs/jbig2/TSegment.h"

class TRegionFlags : public TFlags {
 public:
  void Decode(uint32_t flags) override;
};

class TGenericRegionFlags : public TFlags {
 public:
  void Decode(uint32_t flags) override;
};

class TRefinementRegionFlags : public TFlags {
 public:
  void Decode(uint32_t flags) override;
};

class TRegionSegment : public TSegment {
 public:
  TRegionSegment(TJBIG2StreamDecoder& decoder, bool immediate) : TSegment(decoder), immediate_(immediate) {}
  // Reads the region segment information field.
  void ParseData() override;

  uint32_t regionWidth = 0;
  uint32_t regionHeight = 0;
  int32_t regionX = 0;
  int32_t regionY = 0;
  TRegionFlags regionFlags;

 protected:
  // Grows a page of unknown height so that the region fits below its top.
  void GrowPageFor(uint32_t height);
  // How many of a region's first rows can show: all of them, but for an immediate region on a page of
  // fixed height only those above the page's bottom.
  uint32_t ShownRows(uint32_t height);
  // Immediate: composed onto the page; intermediate: kept under this segment's number.
  void PlaceResult(TJBIG2Bitmap* bitmap);
  TJBIG2Bitmap* NewBitmap(long long width, long long height);

  bool immediate_;
};

class TGenericRegionSegment : public TRegionSegment {
 public:
  using TRegionSegment::TRegionSegment;
  void ParseData() override;

  TGenericRegionFlags flags;
};

class TRefinementRegionSegment : public TRegionSegment {
 public:
  using TRegionSegment::TRegionSegment;
  void ParseData() override;

  TRefinementRegionFlags flags;
};
