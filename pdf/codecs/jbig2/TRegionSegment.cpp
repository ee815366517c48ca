#include "pdf/codecs/jbig2/TRegionSegment.h"

#include <algorithm>

#include "pdf/codecs/jbig2/EJBIG2Error.h"
#include "pdf/codecs/jbig2/TArithmeticDecoder.h"
#include "pdf/codecs/jbig2/TJBIG2Bitmap.h"
#include "pdf/codecs/jbig2/TJBIG2StreamDecoder.h"
#include "pdf/codecs/jbig2/TStreamReader.h"

void TRegionFlags::Decode(uint32_t flags) {
  TFlags::Decode(flags);
  Set("EXTERNAL_COMBINATION_OPERATOR", static_cast<int>(flags & 7));
}

void TGenericRegionFlags::Decode(uint32_t flags) {
  TFlags::Decode(flags);
  Set("MMR", static_cast<int>(flags & 1));
  Set("GB_TEMPLATE", static_cast<int>((flags >> 1) & 3));
  Set("TPGDON", static_cast<int>((flags >> 3) & 1));
  Set("EXTTEMPLATE", static_cast<int>((flags >> 4) & 1));
}

void TRefinementRegionFlags::Decode(uint32_t flags) {
  TFlags::Decode(flags);
  Set("GR_TEMPLATE", static_cast<int>(flags & 1));
  Set("TPGDON", static_cast<int>((flags >> 1) & 1));
}

void TRegionSegment::ParseData() {
  TStreamReader& r = Reader();
  regionWidth = r.ReadUInt32();
  regionHeight = r.ReadUInt32();
  regionX = r.ReadInt32();
  regionY = r.ReadInt32();
  regionFlags.Decode(static_cast<uint32_t>(r.ReadByte()));
  // Both sides may be near 2^32: each is bounded before their product is formed.
  if (regionWidth > kJBIG2MaxBitmapPixels || regionHeight > kJBIG2MaxBitmapPixels ||
      static_cast<long long>(regionWidth) * regionHeight > kJBIG2MaxBitmapPixels)
    throw EJBIG2Error("region too large");
}

TJBIG2Bitmap* TRegionSegment::NewBitmap(long long width, long long height) {
  return decoder_.Factory().NewBitmap(width, height, mmr_, huffman_, arithmetic_);
}

void TRegionSegment::GrowPageFor(uint32_t height) {
  TPageInformationSegment* page = decoder_.PageInfoSegment(Header().pageAssociation);
  if (!page || !page->pageBitmap || !page->HeightUnknown()) return;
  page->GrowTo(static_cast<long long>(regionY) + height);
}

uint32_t TRegionSegment::ShownRows(uint32_t height) {
  // An immediate region is composed onto its page and dropped, so rows below a fixed page's bottom are
  // never seen. A row's contexts look only at rows above it (and at the reference's next row), so
  // leaving the rows below undecoded changes none of those above; damaged data claiming thousands of
  // rows the page cannot hold then ends quickly.
  if (!immediate_) return height;
  TPageInformationSegment* page = decoder_.PageInfoSegment(Header().pageAssociation);
  if (!page || !page->pageBitmap || page->HeightUnknown()) return height;
  const long long shown = static_cast<long long>(page->pageBitmap->Height()) - regionY;
  return static_cast<uint32_t>(std::clamp<long long>(shown, 0, height));
}

void TRegionSegment::PlaceResult(TJBIG2Bitmap* bitmap) {
  if (!immediate_) {
    bitmap->SetSegmentNumber(Header().segmentNumber);
    decoder_.StoreRegionBitmap(bitmap);
    return;
  }
  // An immediate region lives on only in its page.
  TJBIG2TemporaryBitmap drawn(bitmap);
  TPageInformationSegment* page = decoder_.PageInfoSegment(Header().pageAssociation);
  if (!page || !page->pageBitmap) return;
  GrowPageFor(static_cast<uint32_t>(bitmap->Height()));
  TJBIG2Bitmap& target = *page->pageBitmap;
  const int op = regionFlags.Value("EXTERNAL_COMBINATION_OPERATOR");
  // A region covering the whole page that replaces it, or is combined (OR, XOR) with a page still all
  // 0, becomes the page as it is: scanned pages are mostly one such region.
  const bool wholePage =
      regionX == 0 && regionY == 0 && bitmap->Width() == target.Width() && bitmap->Height() == target.Height();
  if (wholePage && (op == 4 || (page->blank && !page->DefaultPixel() && (op == 0 || op == 2))))
    target.SwapPixels(*bitmap);
  else
    target.Compose(*bitmap, regionX, regionY, op);
  page->blank = false;
}

void TGenericRegionSegment::ParseData() {
  TRegionSegment::ParseData();
  TStreamReader& r = Reader();
  flags.Decode(static_cast<uint32_t>(r.ReadByte()));
  // The extended template (twelve adaptive pixels) is not read: decoding it as a plain template
  // would give a wrong picture without a sign of it.
  if (flags.Value("EXTTEMPLATE")) throw EJBIG2Error("extended generic template");
  bool mmr = flags.Value("MMR") != 0;
  int templateId = flags.Value("GB_TEMPLATE");
  int atX[4] = {0, 0, 0, 0}, atY[4] = {0, 0, 0, 0};
  if (!mmr) {
    for (int i = 0; i < (templateId == 0 ? 4 : 1); ++i) {
      atX[i] = ReadSignedByte();
      atY[i] = ReadSignedByte();
    }
    arithmetic_->PrepareGenericContexts(templateId, nullptr);
    arithmetic_->InitDecoder();
  }
  uint32_t height = regionHeight;
  if (UnknownLength()) {
    // The row count after the end marker gives the region's real height.
    size_t end = Header().dataStart + static_cast<size_t>(Header().dataLength);
    size_t here = r.Position();
    r.SetPosition(end - 4);
    uint32_t rows = r.ReadUInt32();
    r.SetPosition(here);
    if (rows < height) height = rows;
  }
  TJBIG2Bitmap* bitmap = NewBitmap(regionWidth, ShownRows(height));
  long long mmrLength = mmr && !UnknownLength() ? static_cast<long long>(Header().dataLength) - 18 : -1;
  if (immediate_) GrowPageFor(height);
  bitmap->DecodeGeneric(mmr, templateId, flags.Value("TPGDON") != 0, false, nullptr, atX, atY, mmrLength);
  PlaceResult(bitmap);
}

void TRefinementRegionSegment::ParseData() {
  TRegionSegment::ParseData();
  flags.Decode(static_cast<uint32_t>(Reader().ReadByte()));
  int templateId = flags.Value("GR_TEMPLATE");
  int atX[2] = {0, 0}, atY[2] = {0, 0};
  if (templateId == 0)
    for (int i = 0; i < 2; ++i) {
      atX[i] = ReadSignedByte();
      atY[i] = ReadSignedByte();
    }
  const TSegmentHeader& header = Header();
  if (header.referredToSegments.empty() || immediate_) GrowPageFor(regionHeight);
  if (header.referredToSegments.size() > 1) return;
  TJBIG2Bitmap* reference = nullptr;
  TJBIG2TemporaryBitmap pageSlice(nullptr);
  if (header.referredToSegments.size() == 1) {
    reference = decoder_.RegionBitmapByNumber(header.referredToSegments[0]);
  } else {
    TPageInformationSegment* page = decoder_.PageInfoSegment(header.pageAssociation);
    if (page && page->pageBitmap) {
      reference =
          page->pageBitmap->Slice(regionX, regionY, static_cast<int>(regionHeight), static_cast<int>(regionWidth));
      pageSlice.Reset(reference);
    }
  }
  if (!reference) return;
  arithmetic_->PrepareRefinementContexts(templateId, nullptr);
  arithmetic_->InitDecoder();
  TJBIG2Bitmap* bitmap = NewBitmap(regionWidth, ShownRows(regionHeight));
  bitmap->DecodeRefinement(templateId, flags.Value("TPGDON") != 0, atX, atY, *reference, 0, 0);
  PlaceResult(bitmap);
}
