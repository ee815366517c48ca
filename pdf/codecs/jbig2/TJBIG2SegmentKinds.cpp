#include "pdf/codecs/jbig2/TJBIG2SegmentKinds.h"

#include "pdf/codecs/jbig2/THalftoneRegionSegment.h"
#include "pdf/codecs/jbig2/TRegionSegment.h"
#include "pdf/codecs/jbig2/TSegment.h"
#include "pdf/codecs/jbig2/TSymbolDictionarySegment.h"

std::unique_ptr<TSegment> MakeJBIG2Segment(int segmentType, TJBIG2StreamDecoder& decoder) {
  switch (segmentType) {
    case 0:
      return std::make_unique<TSymbolDictionarySegment>(decoder);
    case 4:
      return std::make_unique<TTextRegionSegment>(decoder, false);
    case 6:
    case 7:
      return std::make_unique<TTextRegionSegment>(decoder, true);
    case 16:
      return std::make_unique<TPatternDictionarySegment>(decoder);
    case 20:
      return std::make_unique<THalftoneRegionSegment>(decoder, false);
    case 22:
    case 23:
      return std::make_unique<THalftoneRegionSegment>(decoder, true);
    case 36:
      return std::make_unique<TGenericRegionSegment>(decoder, false);
    case 38:
    case 39:
      return std::make_unique<TGenericRegionSegment>(decoder, true);
    case 40:
      return std::make_unique<TRefinementRegionSegment>(decoder, false);
    case 42:
    case 43:
      return std::make_unique<TRefinementRegionSegment>(decoder, true);
    case 48:
      return std::make_unique<TPageInformationSegment>(decoder);
    case 50:
      return std::make_unique<TEndOfStripeSegment>(decoder);
    case 62:
      return std::make_unique<TExtensionSegment>(decoder);
    default:
      return nullptr;
  }
}
