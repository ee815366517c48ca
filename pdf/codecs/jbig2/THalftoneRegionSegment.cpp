#include "pdf/codecs/jbig2/THalftoneRegionSegment.h"

#include "pdf/codecs/jbig2/EJBIG2Error.h"
#include "pdf/codecs/jbig2/TArithmeticDecoder.h"
#include "pdf/codecs/jbig2/TJBIG2Bitmap.h"
#include "pdf/codecs/jbig2/TJBIG2StreamDecoder.h"
#include "pdf/codecs/jbig2/TStreamReader.h"

void TPatternDictionaryFlags::Decode(uint32_t flags) {
  TFlags::Decode(flags);
  Set("HD_MMR", static_cast<int>(flags & 1));
  Set("HD_TEMPLATE", static_cast<int>((flags >> 1) & 3));
}

void THalftoneRegionFlags::Decode(uint32_t flags) {
  TFlags::Decode(flags);
  Set("H_MMR", static_cast<int>(flags & 1));
  Set("H_TEMPLATE", static_cast<int>((flags >> 1) & 3));
  Set("H_ENABLE_SKIP", static_cast<int>((flags >> 3) & 1));
  Set("H_COMB_OP", static_cast<int>((flags >> 4) & 7));
  Set("H_DEF_PIXEL", static_cast<int>((flags >> 7) & 1));
}

void TPatternDictionarySegment::ParseData() {
  TStreamReader& r = Reader();
  flags.Decode(static_cast<uint32_t>(r.ReadByte()));
  width = r.ReadByte();
  height = r.ReadByte();
  grayMax = r.ReadUInt32();
  const long long patterns = static_cast<long long>(grayMax) + 1;
  if (patterns * width * height > kJBIG2MaxBitmapPixels) throw EJBIG2Error("pattern dictionary too large");
  bool mmr = flags.Value("HD_MMR") != 0;
  int templateId = flags.Value("HD_TEMPLATE");
  if (!mmr) {
    arithmetic_->PrepareGenericContexts(templateId, nullptr);
    arithmetic_->InitDecoder();
  }
  // Patterns without pixels leave nothing to decode, however many there are; halftone regions draw
  // nothing from them.
  const bool empty = width == 0 || height == 0;
  TJBIG2TemporaryBitmap decoded(
      decoder_.Factory().NewBitmap(empty ? 0 : patterns * width, empty ? 0 : height, mmr_, huffman_, arithmetic_));
  const int atX[4] = {-width, -3, 2, -2};
  const int atY[4] = {0, -1, -2, -2};
  decoded->DecodeGeneric(mmr, templateId, false, false, nullptr, atX, atY,
                         static_cast<long long>(Header().dataLength) - 7);
  collective = decoded.Keep();
  count = patterns;
}

void THalftoneRegionSegment::ParseData() {
  TRegionSegment::ParseData();
  TStreamReader& r = Reader();
  flags.Decode(static_cast<uint32_t>(r.ReadByte()));
  uint32_t gridWidth = r.ReadUInt32();
  uint32_t gridHeight = r.ReadUInt32();
  int32_t gridX = r.ReadInt32();
  int32_t gridY = r.ReadInt32();
  uint16_t stepX = r.ReadUInt16();
  uint16_t stepY = r.ReadUInt16();
  const TSegmentHeader& header = Header();
  if (header.referredToSegments.empty()) return;
  auto* dictionary = dynamic_cast<TPatternDictionarySegment*>(decoder_.SegmentByNumber(header.referredToSegments[0]));
  if (!dictionary || !dictionary->collective || dictionary->count <= 0) return;
  const long long patternCount = dictionary->count;
  int bitsPerPixel = 0;
  while ((1LL << bitsPerPixel) < patternCount) ++bitsPerPixel;
  const int patternWidth = dictionary->width;
  const int patternHeight = dictionary->height;
  // Every cell costs a pattern's pixels to draw: a grid far denser than its region is damaged data.
  // Both grid sides may be near 2^32: each is bounded before their product is formed.
  if (gridWidth > kJBIG2MaxBitmapPixels || gridHeight > kJBIG2MaxBitmapPixels)
    throw EJBIG2Error("halftone grid too large");
  const long long cells = static_cast<long long>(gridWidth) * gridHeight;
  const long long regionPixels = static_cast<long long>(regionWidth) * regionHeight;
  if (cells > kJBIG2MaxBitmapPixels || cells * patternWidth * patternHeight > 64 * regionPixels + (1LL << 22))
    throw EJBIG2Error("halftone grid too large");

  bool mmr = flags.Value("H_MMR") != 0;
  int templateId = flags.Value("H_TEMPLATE");
  bool enableSkip = flags.Value("H_ENABLE_SKIP") != 0;
  if (!mmr) {
    arithmetic_->PrepareGenericContexts(templateId, nullptr);
    arithmetic_->InitDecoder();
  }
  TJBIG2TemporaryBitmap region(NewBitmap(regionWidth, regionHeight));
  if (flags.Value("H_DEF_PIXEL")) region->Fill(1);  // a new bitmap is all 0 already
  // Patterns without pixels draw nothing: the region is its background, whatever its grid holds.
  if (patternWidth == 0 || patternHeight == 0) {
    PlaceResult(region.Keep());
    return;
  }

  auto cellX = [&](long long mg, long long ng) { return (gridX + mg * stepY + ng * stepX) >> 8; };
  auto cellY = [&](long long mg, long long ng) { return (gridY + mg * stepX - ng * stepY) >> 8; };
  TJBIG2TemporaryBitmap skip(nullptr);
  if (enableSkip) {
    skip.Reset(NewBitmap(gridWidth, gridHeight));
    for (uint32_t mg = 0; mg < gridHeight; ++mg)
      for (uint32_t ng = 0; ng < gridWidth; ++ng) {
        long long x = cellX(mg, ng), y = cellY(mg, ng);
        if (x + patternWidth <= 0 || x >= regionWidth || y + patternHeight <= 0 || y >= regionHeight)
          skip->SetPixelAt(static_cast<int>(ng), static_cast<int>(mg), 1);
      }
  }

  // Gray-scale values from Gray-coded bit planes, most significant plane first. Four bytes a cell,
  // counted like pixels while the region is decoded.
  struct GrayCharge {
    TJBIG2BitmapFactory& factory;
    long long pixels;
    ~GrayCharge() { factory.Refund(pixels); }
  };
  decoder_.Factory().Charge(4 * cells);
  GrayCharge grayCharge{decoder_.Factory(), 4 * cells};
  std::vector<uint32_t> gray(static_cast<size_t>(cells), 0);
  const int atX[4] = {templateId <= 1 ? 3 : 2, -3, 2, -2};
  const int atY[4] = {-1, -1, -2, -2};
  for (int plane = bitsPerPixel - 1; plane >= 0; --plane) {
    TJBIG2TemporaryBitmap bits(NewBitmap(gridWidth, gridHeight));
    bits->DecodeGeneric(mmr, templateId, false, enableSkip, skip.get(), atX, atY, -1);
    size_t i = 0;
    for (uint32_t mg = 0; mg < gridHeight; ++mg) {
      const uint8_t* row = bits->PackedRow(static_cast<int>(mg));
      for (uint32_t ng = 0; ng < gridWidth; ++ng, ++i) {
        const uint32_t bit = (row[ng >> 3] >> (7 - (ng & 7))) & 1;
        gray[i] = (gray[i] << 1) | ((bit ^ (gray[i] & 1)) & 1);
      }
    }
  }

  const int op = flags.Value("H_COMB_OP");
  size_t i = 0;
  for (uint32_t mg = 0; mg < gridHeight; ++mg)
    for (uint32_t ng = 0; ng < gridWidth; ++ng, ++i) {
      if (skip.get() && skip->PixelAt(static_cast<int>(ng), static_cast<int>(mg))) continue;
      if (gray[i] >= static_cast<uint32_t>(patternCount)) continue;
      region->ComposeArea(*dictionary->collective, static_cast<int>(gray[i]) * patternWidth, patternWidth,
                          cellX(mg, ng), cellY(mg, ng), op);
    }
  PlaceResult(region.Keep());
}
