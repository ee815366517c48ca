#include "pdf/codecs/jbig2/TSegment.h"

#include "pdf/codecs/jbig2/EJBIG2Error.h"
#include "pdf/codecs/jbig2/TJBIG2Bitmap.h"
#include "pdf/codecs/jbig2/TJBIG2StreamDecoder.h"
#include "pdf/codecs/jbig2/TStreamReader.h"

int TFlags::Value(const std::string& name) const {
  for (const auto& field : fields_)
    if (field.first == name) return field.second;
  return 0;
}

void TFlags::Set(const std::string& name, int value) {
  for (auto& field : fields_)
    if (field.first == name) {
      field.second = value;
      return;
    }
  fields_.emplace_back(name, value);
}

void TPageInformationFlags::Decode(uint32_t flags) {
  TFlags::Decode(flags);
  Set("DEFAULT_PIXEL_VALUE", static_cast<int>((flags >> 2) & 1));
  Set("DEFAULT_COMBINATION_OPERATOR", static_cast<int>((flags >> 3) & 3));
}

TSegment::TSegment(TJBIG2StreamDecoder& decoder)
    : decoder_(decoder), huffman_(&decoder.Huffman()), arithmetic_(&decoder.Arithmetic()), mmr_(&decoder.Mmr()) {}

TStreamReader& TSegment::Reader() { return decoder_.Reader(); }

int TSegment::ReadSignedByte() { return Reader().ReadSignedByte(); }

void TPageInformationSegment::ParseData() {
  TStreamReader& reader = Reader();
  pageWidth = reader.ReadUInt32();
  pageHeight = reader.ReadUInt32();
  xResolution = reader.ReadUInt32();
  yResolution = reader.ReadUInt32();
  flags.Decode(static_cast<uint32_t>(reader.ReadByte()));
  pageStriping = reader.ReadUInt16();
  long long height = HeightUnknown() ? (pageStriping & 0x7FFF) : pageHeight;
  // Both sides may be near 2^32: each is bounded before their product is formed.
  if (pageWidth > kJBIG2MaxBitmapPixels || height > kJBIG2MaxBitmapPixels ||
      static_cast<long long>(pageWidth) * height > kJBIG2MaxBitmapPixels)
    throw EJBIG2Error("page too large");
  decoder_.Factory().AllowPage(static_cast<long long>(pageWidth) * height);
  pageBitmap = decoder_.Factory().NewBitmap(pageWidth, height, mmr_, huffman_, arithmetic_);
  if (DefaultPixel()) pageBitmap->Fill(1);  // a new bitmap is all 0 already
}

void TPageInformationSegment::GrowTo(long long height) {
  if (!pageBitmap || height <= pageBitmap->Height()) return;
  if (height > kJBIG2MaxBitmapPixels || height * pageBitmap->Width() > kJBIG2MaxBitmapPixels)
    throw EJBIG2Error("page too large");
  decoder_.Factory().AllowPage((height - pageBitmap->Height()) * pageBitmap->Width());
  pageBitmap->GrowHeight(static_cast<int>(height), DefaultPixel());
}

void TEndOfStripeSegment::ParseData() {
  // The row that ends the stripe: a page of unknown height reaches at least down to it.
  int32_t length = Header().dataLength;
  if (length < 4) {
    Reader().Skip(length > 0 ? length : 0);
    return;
  }
  uint32_t lastRow = Reader().ReadUInt32();
  Reader().Skip(length - 4);
  TPageInformationSegment* page = decoder_.PageInfoSegment(Header().pageAssociation);
  if (page && page->pageBitmap && page->HeightUnknown() && lastRow < 0x7FFFFFFFu) page->GrowTo(lastRow + 1LL);
}

void TExtensionSegment::ParseData() { Reader().Skip(Header().dataLength > 0 ? Header().dataLength : 0); }
