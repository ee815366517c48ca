#pragma once
// Segments of a JBIG2 stream: the header every segment starts with, the flags base class, the
// segment base class and the small segment kinds that carry no image data (page information, end of
// stripe, extension). Region segments and dictionaries derive from TSegment in files of their own.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TJBIG2StreamDecoder;
class TJBIG2Bitmap;
class TStreamReader;
class THuffmanDecoder;
class TArithmeticDecoder;
class TMMRDecoder;

struct TSegmentHeader {
  uint32_t segmentNumber = 0;
  int segmentType = 0;
  bool pageAssociationSizeFlag = false;
  uint32_t referredToCount = 0;
  std::vector<uint32_t> referredToSegments;
  std::vector<uint8_t> retentionFlags;
  uint32_t pageAssociation = 0;
  int32_t dataLength = 0;  // -1: unknown (the stream decoder puts the length it found in its place)
  size_t dataStart = 0;    // where the segment's data begins in its stream
};

// A flags word and its fields by name.
class TFlags {
 public:
  virtual ~TFlags() = default;
  virtual void Decode(uint32_t flags) { flags_ = flags; }
  int Value(const std::string& name) const;
  uint32_t FlagsWord() const { return flags_; }

 protected:
  void Set(const std::string& name, int value);

 private:
  uint32_t flags_ = 0;
  std::vector<std::pair<std::string, int>> fields_;
};

class TPageInformationFlags : public TFlags {
 public:
  void Decode(uint32_t flags) override;
};

class TSegment {
 public:
  explicit TSegment(TJBIG2StreamDecoder& decoder);
  virtual ~TSegment() = default;
  TSegment(const TSegment&) = delete;
  TSegment& operator=(const TSegment&) = delete;

  // Reads and decodes the segment's data from the reader, which stands at its start.
  virtual void ParseData() = 0;

  void SetHeader(std::unique_ptr<TSegmentHeader> header) { header_ = std::move(header); }
  const TSegmentHeader& Header() const { return *header_; }
  // Set by the stream decoder for a generic region whose length it had to find by its end marker.
  void SetUnknownLength(bool unknown) { unknownLength_ = unknown; }
  bool UnknownLength() const { return unknownLength_; }

 protected:
  TStreamReader& Reader();
  int ReadSignedByte();

  TJBIG2StreamDecoder& decoder_;
  THuffmanDecoder* huffman_;
  TArithmeticDecoder* arithmetic_;
  TMMRDecoder* mmr_;

 private:
  std::unique_ptr<TSegmentHeader> header_;
  bool unknownLength_ = false;
};

class TPageInformationSegment : public TSegment {
 public:
  using TSegment::TSegment;
  void ParseData() override;

  uint32_t pageWidth = 0;
  uint32_t pageHeight = 0;
  uint32_t xResolution = 0;
  uint32_t yResolution = 0;
  TPageInformationFlags flags;
  uint16_t pageStriping = 0;
  TJBIG2Bitmap* pageBitmap = nullptr;
  // No region has been placed on the page yet: every pixel is still the default pixel.
  bool blank = true;

  bool HeightUnknown() const { return pageHeight == 0xFFFFFFFFu; }
  // Grows the page bitmap (of unknown height) down to the given height, new rows in the default pixel.
  void GrowTo(long long height);
  int DefaultPixel() const { return flags.Value("DEFAULT_PIXEL_VALUE"); }
};

class TEndOfStripeSegment : public TSegment {
 public:
  using TSegment::TSegment;
  void ParseData() override;
};

class TExtensionSegment : public TSegment {
 public:
  using TSegment::TSegment;
  void ParseData() override;
};
