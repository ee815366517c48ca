#include "pdf/codecs/jbig2/TJBIG2StreamDecoder.h"

#include "pdf/codecs/jbig2/EJBIG2Error.h"
#include "pdf/codecs/jbig2/TJBIG2SegmentKinds.h"

namespace {

constexpr uint8_t kFileHeaderId[8] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr int kEndOfPage = 49;
constexpr int kEndOfFile = 51;

bool IsGenericRegion(int type) { return type == 36 || type == 38 || type == 39; }

}  // namespace

TJBIG2StreamDecoder::TJBIG2StreamDecoder() = default;

TJBIG2StreamDecoder::~TJBIG2StreamDecoder() {
  // Segments hold pointers to the decoders and bitmaps; they go first.
  segments_.clear();
}

void TJBIG2StreamDecoder::ResetState() {
  pageCountKnown_ = false;
  randomAccess_ = false;
  numberOfPages_ = -1;
  segments_.clear();
  headers_.clear();
  regionBitmaps_.clear();
}

bool TJBIG2StreamDecoder::HasFileHeader() {
  if (reader_->Remaining() < 8) return false;
  uint8_t id[8];
  reader_->ReadBytes(id, 8);
  for (int i = 0; i < 8; ++i)
    if (id[i] != kFileHeaderId[i]) return false;
  return true;
}

void TJBIG2StreamDecoder::RetireDecoders() {
  // The globals' segments and bitmaps keep pointers to their decoders: those stay until the end.
  retiredReaders_.push_back(std::move(reader_));
  retiredHuffman_.push_back(std::move(huffman_));
  retiredMmr_.push_back(std::move(mmr_));
  retiredArithmetic_.push_back(std::move(arithmetic_));
}

void TJBIG2StreamDecoder::MakeDecoders() {
  huffman_ = std::make_unique<THuffmanDecoder>(*reader_);
  mmr_ = std::make_unique<TMMRDecoder>(*reader_);
  arithmetic_ = std::make_unique<TArithmeticDecoder>(*reader_);
}

void TJBIG2StreamDecoder::DecodeStream(std::span<const uint8_t> data) {
  reader_ = std::make_unique<TStreamReader>(data);
  ResetState();
  if (HasFileHeader()) {
    int headerFlags = reader_->ReadByte();
    randomAccess_ = (headerFlags & 1) == 0;
    pageCountKnown_ = (headerFlags & 2) == 0;
    if (pageCountKnown_) numberOfPages_ = reader_->ReadInt32();
  } else {
    pageCountKnown_ = true;
    numberOfPages_ = 1;
    randomAccess_ = false;
    if (!globals_.empty()) {
      // The globals get a reader and decoders of their own; their segments stay in the list.
      reader_ = std::make_unique<TStreamReader>(globals_);
      MakeDecoders();
      ParseSegments();
      RetireDecoders();
      reader_ = std::make_unique<TStreamReader>(data);
    } else {
      reader_->SetPosition(0);
    }
  }
  MakeDecoders();
  ParseSegments();
}

std::unique_ptr<TSegmentHeader> TJBIG2StreamDecoder::ParseSegmentHeader() {
  TStreamReader& r = *reader_;
  auto header = std::make_unique<TSegmentHeader>();
  header->segmentNumber = r.ReadUInt32();
  int flags = r.ReadByte();
  header->segmentType = flags & 0x3F;
  header->pageAssociationSizeFlag = (flags & 0x40) != 0;
  int first = r.ReadByte();
  uint32_t count = static_cast<uint32_t>(first) >> 5;
  if (count <= 4) {
    header->retentionFlags.push_back(static_cast<uint8_t>(first & 0x1F));
  } else if (count == 7) {
    count = (static_cast<uint32_t>(first & 0x1F) << 24) | (static_cast<uint32_t>(r.ReadByte()) << 16);
    count |= static_cast<uint32_t>(r.ReadByte()) << 8;
    count |= static_cast<uint32_t>(r.ReadByte());
    size_t retentionBytes = (static_cast<size_t>(count) + 1 + 7) / 8;
    // Every count is backed by bytes of the header, so it is bounded by the data.
    if (retentionBytes > r.Remaining() || count > r.Remaining()) throw EJBIG2Error("referred-to count beyond the data");
    header->retentionFlags.resize(retentionBytes);
    r.ReadBytes(header->retentionFlags.data(), retentionBytes);
  }
  header->referredToCount = count;
  if (count > r.Remaining()) throw EJBIG2Error("referred-to count beyond the data");
  header->referredToSegments.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t number;
    if (header->segmentNumber <= 256)
      number = static_cast<uint32_t>(r.ReadByte());
    else if (header->segmentNumber <= 65536)
      number = r.ReadUInt16();
    else
      number = r.ReadUInt32();
    header->referredToSegments.push_back(number);
  }
  header->pageAssociation = header->pageAssociationSizeFlag ? r.ReadUInt32() : static_cast<uint32_t>(r.ReadByte());
  // The end-of-file segment's length field is there in practice but carries nothing; a stream may end
  // before it.
  if (header->segmentType != kEndOfFile || r.Remaining() > 0) header->dataLength = r.ReadInt32();
  return header;
}

int32_t TJBIG2StreamDecoder::FindUnknownLength(const TSegmentHeader& header) {
  TStreamReader& r = *reader_;
  // Region information (17 bytes), then the generic region flags; the adaptive pixels follow for
  // arithmetic coding.
  if (r.Remaining() < 18) throw EJBIG2Error("cut-off generic region");
  int flags = r.PeekByteOrFF(17);
  bool mmr = (flags & 1) != 0;
  size_t skip = 18 + (mmr ? 0 : (((flags >> 1) & 3) == 0 ? 8 : 2));
  int first = mmr ? 0x00 : 0xFF;
  int second = mmr ? 0x00 : 0xAC;
  for (size_t at = skip; at + 1 < r.Remaining(); ++at) {
    if (r.PeekByteOrFF(at) == first && r.PeekByteOrFF(at + 1) == second) {
      size_t length = at + 2 + 4;  // the marker and the row count that follows it
      if (length > r.Remaining() || length > 0x7FFFFFFF) break;
      return static_cast<int32_t>(length);
    }
  }
  (void)header;
  throw EJBIG2Error("no end marker for a region of unknown length");
}

void TJBIG2StreamDecoder::DecodeSegmentData(TSegment* segment, size_t dataStart) {
  const TSegmentHeader& header = segment->Header();
  TStreamReader& r = *reader_;
  r.SetPosition(dataStart);
  size_t end = dataStart + static_cast<size_t>(header.dataLength);
  r.SetLimit(end);
  segment->ParseData();
  arithmetic_->ReleaseContexts();
  r.ClearLimit();
  r.SetPosition(end);
}

void TJBIG2StreamDecoder::CheckStructure() {
  // Walks the headers and skips the data by length: a cut-off or damaged stream fails here, before
  // anything is allocated or decoded.
  TStreamReader& r = *reader_;
  size_t start = r.Position();
  while (!r.AtEnd()) {
    std::unique_ptr<TSegmentHeader> header = ParseSegmentHeader();
    if (header->segmentType == kEndOfFile) break;
    if (randomAccess_) continue;
    if (header->dataLength == -1) {
      if (!IsGenericRegion(header->segmentType))
        throw EJBIG2Error("unknown data length where the length must be given");
      header->dataLength = FindUnknownLength(*header);
    }
    if (header->dataLength < 0 || static_cast<size_t>(header->dataLength) > r.Remaining())
      throw EJBIG2Error("segment data runs past the end of the stream");
    r.Skip(header->dataLength);
  }
  r.SetPosition(start);
}

void TJBIG2StreamDecoder::ParseSegments() {
  CheckStructure();
  struct Pending {
    TSegment* segment;  // none: data passed over
    size_t length;
    size_t headerIndex;
  };
  std::vector<Pending> pending;
  TStreamReader& r = *reader_;
  while (!r.AtEnd()) {
    std::unique_ptr<TSegmentHeader> header = ParseSegmentHeader();
    if (header->segmentType == kEndOfFile) {
      header->dataStart = r.Position();
      headers_.push_back(*header);
      break;
    }
    bool unknownLength = header->dataLength == -1;
    if (unknownLength) {
      if (randomAccess_ || !IsGenericRegion(header->segmentType))
        throw EJBIG2Error("unknown data length where the length must be given");
      header->dataLength = FindUnknownLength(*header);
    }
    if (header->dataLength < 0) throw EJBIG2Error("negative data length");
    if (!randomAccess_ && static_cast<size_t>(header->dataLength) > r.Remaining())
      throw EJBIG2Error("segment data runs past the end of the stream");
    header->dataStart = r.Position();
    headers_.push_back(*header);
    size_t length = static_cast<size_t>(header->dataLength);

    std::unique_ptr<TSegment> segment =
        header->segmentType == kEndOfPage ? nullptr : MakeJBIG2Segment(header->segmentType, *this);
    if (!segment) {
      // End of page, and kinds without a reader here (profiles, tables, unknown types): their data
      // is passed over by its length.
      if (randomAccess_)
        pending.push_back({nullptr, length, headers_.size() - 1});
      else
        r.Skip(static_cast<long long>(length));
      continue;
    }
    segment->SetUnknownLength(unknownLength);
    segment->SetHeader(std::move(header));
    TSegment* raw = segment.get();
    segments_.push_back(std::move(segment));
    if (randomAccess_)
      pending.push_back({raw, length, headers_.size() - 1});
    else
      DecodeSegmentData(raw, r.Position());
  }
  // Random access: the data of every segment follows all the headers, in the same order.
  size_t dataStart = r.Position();
  for (const Pending& p : pending) {
    if (dataStart > r.Size() || p.length > r.Size() - dataStart)
      throw EJBIG2Error("segment data runs past the end of the stream");
    headers_[p.headerIndex].dataStart = dataStart;
    if (p.segment) DecodeSegmentData(p.segment, dataStart);
    dataStart += p.length;
  }
}

TJBIG2Bitmap* TJBIG2StreamDecoder::FirstPageBitmap() {
  TPageInformationSegment* page = PageInfoSegment(1);
  return page ? page->pageBitmap : nullptr;
}

TSegment* TJBIG2StreamDecoder::SegmentByNumber(uint32_t number) {
  for (const auto& segment : segments_)
    if (segment->Header().segmentNumber == number) return segment.get();
  return nullptr;
}

TPageInformationSegment* TJBIG2StreamDecoder::PageInfoSegment(uint32_t page) {
  for (const auto& segment : segments_)
    if (segment->Header().pageAssociation == page)
      if (auto* info = dynamic_cast<TPageInformationSegment*>(segment.get())) return info;
  return nullptr;
}

TJBIG2Bitmap* TJBIG2StreamDecoder::RegionBitmapByNumber(uint32_t number) {
  for (TJBIG2Bitmap* bitmap : regionBitmaps_)
    if (bitmap->SegmentNumber() == number) return bitmap;
  return nullptr;
}
