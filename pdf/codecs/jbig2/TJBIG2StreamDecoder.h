#pragma once
// Decodes one JBIG2 stream segment by segment: the file header or the embedded organisation PDF uses,
// the global segments, the segment headers, the segments by type, and the page bitmaps they build.
//
// A segment of known data length is bounded to its data and the next header is read right after
// it, whatever the segment's decoding consumed, so the reader never drifts. Damaged data throws
// EJBIG2Error; the entry (TVLXJBIG2Decoder) turns that into a False result.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "pdf/codecs/jbig2/TArithmeticDecoder.h"
#include "pdf/codecs/jbig2/THuffmanDecoder.h"
#include "pdf/codecs/jbig2/TJBIG2Bitmap.h"
#include "pdf/codecs/jbig2/TMMRDecoder.h"
#include "pdf/codecs/jbig2/TSegment.h"
#include "pdf/codecs/jbig2/TStreamReader.h"

class TJBIG2StreamDecoder {
 public:
  TJBIG2StreamDecoder();
  ~TJBIG2StreamDecoder();

  // The decoder keeps its own copy of these globals.
  void SetGlobals(std::vector<uint8_t> globals) {
    ownGlobals_ = std::move(globals);
    globals_ = ownGlobals_;
  }
  // The decoder reads these globals where they are: they must outlive DecodeStream.
  void UseGlobals(std::span<const uint8_t> globals) {
    ownGlobals_.clear();
    globals_ = globals;
  }
  // The data is read where it is, not copied.
  void DecodeStream(std::span<const uint8_t> data);

  // 1 for the embedded organisation, the header's count otherwise; -1 when the header leaves it open.
  int PageCount() const { return numberOfPages_; }
  TJBIG2Bitmap* FirstPageBitmap();
  TSegment* SegmentByNumber(uint32_t number);
  TPageInformationSegment* PageInfoSegment(uint32_t page);
  void StoreRegionBitmap(TJBIG2Bitmap* bitmap) { regionBitmaps_.push_back(bitmap); }
  TJBIG2Bitmap* RegionBitmapByNumber(uint32_t number);

  TStreamReader& Reader() { return *reader_; }
  THuffmanDecoder& Huffman() { return *huffman_; }
  TArithmeticDecoder& Arithmetic() { return *arithmetic_; }
  TMMRDecoder& Mmr() { return *mmr_; }
  TJBIG2BitmapFactory& Factory() { return factory_; }

  // The segments read so far, in stream order (globals first).
  const std::vector<std::unique_ptr<TSegment>>& Segments() const { return segments_; }
  // The headers of every segment met, also of those without a segment object.
  const std::vector<TSegmentHeader>& Headers() const { return headers_; }

 private:
  void ResetState();
  bool HasFileHeader();
  void MakeDecoders();
  void RetireDecoders();
  void CheckStructure();
  void ParseSegments();
  std::unique_ptr<TSegmentHeader> ParseSegmentHeader();
  std::unique_ptr<TSegment> MakeSegment(const TSegmentHeader& header);
  // Finds the data length of a generic region whose header leaves it unknown, from its end marker.
  int32_t FindUnknownLength(const TSegmentHeader& header);
  void DecodeSegmentData(TSegment* segment, size_t dataStart);

  std::unique_ptr<TStreamReader> reader_;
  std::unique_ptr<THuffmanDecoder> huffman_;
  std::unique_ptr<TMMRDecoder> mmr_;
  std::unique_ptr<TArithmeticDecoder> arithmetic_;
  std::vector<std::unique_ptr<TStreamReader>> retiredReaders_;
  std::vector<std::unique_ptr<THuffmanDecoder>> retiredHuffman_;
  std::vector<std::unique_ptr<TMMRDecoder>> retiredMmr_;
  std::vector<std::unique_ptr<TArithmeticDecoder>> retiredArithmetic_;
  std::vector<std::unique_ptr<TSegment>> segments_;
  std::vector<TSegmentHeader> headers_;
  std::vector<TJBIG2Bitmap*> regionBitmaps_;
  std::vector<uint8_t> ownGlobals_;
  std::span<const uint8_t> globals_;
  int numberOfPages_ = -1;
  bool pageCountKnown_ = false;
  bool randomAccess_ = false;
  TJBIG2BitmapFactory factory_;
};
