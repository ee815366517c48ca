#include "pdf/codecs/jbig2/TArithmeticDecoder.h"

#include <algorithm>
#include <utility>

#include "pdf/codecs/jbig2/EJBIG2Error.h"
#include "pdf/codecs/jbig2/TStreamReader.h"

// The probability estimation table of the MQ coder.
const TArithmeticDecoder::QeEntry TArithmeticDecoder::kQeTable[47] = {
    {0x5601, 1, 1, 1},   {0x3401, 2, 6, 0},   {0x1801, 3, 9, 0},   {0x0AC1, 4, 12, 0},  {0x0521, 5, 29, 0},
    {0x0221, 38, 33, 0}, {0x5601, 7, 6, 1},   {0x5401, 8, 14, 0},  {0x4801, 9, 14, 0},  {0x3801, 10, 14, 0},
    {0x3001, 11, 17, 0}, {0x2401, 12, 18, 0}, {0x1C01, 13, 20, 0}, {0x1601, 29, 21, 0}, {0x5601, 15, 14, 1},
    {0x5401, 16, 14, 0}, {0x5101, 17, 15, 0}, {0x4801, 18, 16, 0}, {0x3801, 19, 17, 0}, {0x3401, 20, 18, 0},
    {0x3001, 21, 19, 0}, {0x2801, 22, 19, 0}, {0x2401, 23, 20, 0}, {0x2201, 24, 21, 0}, {0x1C01, 25, 22, 0},
    {0x1801, 26, 23, 0}, {0x1601, 27, 24, 0}, {0x1401, 28, 25, 0}, {0x1201, 29, 26, 0}, {0x1101, 30, 27, 0},
    {0x0AC1, 31, 28, 0}, {0x09C1, 32, 29, 0}, {0x08A1, 33, 30, 0}, {0x0521, 34, 31, 0}, {0x0441, 35, 32, 0},
    {0x02A1, 36, 33, 0}, {0x0221, 37, 34, 0}, {0x0141, 38, 35, 0}, {0x0111, 39, 36, 0}, {0x0085, 40, 37, 0},
    {0x0049, 41, 38, 0}, {0x0025, 42, 39, 0}, {0x0015, 43, 40, 0}, {0x0009, 44, 41, 0}, {0x0005, 45, 42, 0},
    {0x0001, 45, 43, 0}, {0x5601, 46, 46, 0},
};

void TArithmeticDecoderStats::CopyFrom(const TArithmeticDecoderStats& other) {
  size_t common = std::min(entries_.size(), other.entries_.size());
  std::copy(other.entries_.begin(), other.entries_.begin() + static_cast<long>(common), entries_.begin());
}

std::unique_ptr<TArithmeticDecoderStats> TArithmeticDecoderStats::Clone() const {
  auto copy = std::make_unique<TArithmeticDecoderStats>(entries_.size());
  copy->entries_ = entries_;
  return copy;
}

TArithmeticDecoder::TArithmeticDecoder(TStreamReader& reader)
    : reader_(reader),
      generic_(std::make_unique<TArithmeticDecoderStats>(2)),
      refinement_(std::make_unique<TArithmeticDecoderStats>(2)),
      iaid_(std::make_unique<TArithmeticDecoderStats>(2)) {}

void TArithmeticDecoder::InitDecoder() {
  r_.b = reader_.ReadByteOrFF();
  r_.c = static_cast<uint32_t>(r_.b) << 16;
  r_ = ByteIn(r_);
  r_.c <<= 7;
  r_.ct -= 7;
  r_.a = 0x8000;
}

TArithmeticDecoder::Registers TArithmeticDecoder::ByteIn(Registers r) {
  if (r.b == 0xFF) {
    // A marker (0xFF followed by a byte above 0x8F) ends the coded data: feed 1-bits from here on.
    if (reader_.PeekByteOrFF(0) > 0x8F) {
      r.c += 0xFF00;
      r.ct = 8;
    } else {
      r.b = reader_.ReadByteOrFF();
      r.c += static_cast<uint32_t>(r.b) << 9;
      r.ct = 7;
    }
  } else {
    r.b = reader_.ReadByteOrFF();
    r.c += static_cast<uint32_t>(r.b) << 8;
    r.ct = 8;
  }
  return r;
}

TJBIG2Int TArithmeticDecoder::DecodeInteger(TArithmeticDecoderStats& stats) {
  uint32_t prev = 1;
  auto bit = [&]() {
    int d = DecodeDecision(stats, prev);
    prev = prev < 256 ? (prev << 1) | static_cast<uint32_t>(d) : (((prev << 1) | static_cast<uint32_t>(d)) & 511) | 256;
    return d;
  };
  int sign = bit();
  int bits;
  int64_t offset;
  if (!bit()) {
    bits = 2, offset = 0;
  } else if (!bit()) {
    bits = 4, offset = 4;
  } else if (!bit()) {
    bits = 6, offset = 20;
  } else if (!bit()) {
    bits = 8, offset = 84;
  } else if (!bit()) {
    bits = 12, offset = 340;
  } else {
    bits = 32, offset = 4436;
  }
  int64_t value = 0;
  for (int i = 0; i < bits; ++i) value = (value << 1) | bit();
  value += offset;
  TJBIG2Int result;
  if (sign && value == 0) {
    result.oob = true;
    return result;
  }
  if (value > INT32_MAX) throw EJBIG2Error("integer out of range");
  result.value = static_cast<int32_t>(sign ? -value : value);
  return result;
}

uint32_t TArithmeticDecoder::DecodeSymbolID(int codeLength) {
  if (codeLength < 0 || (size_t{1} << codeLength) > iaid_->Size()) throw EJBIG2Error("symbol code length out of range");
  uint32_t prev = 1;
  for (int i = 0; i < codeLength; ++i) prev = (prev << 1) | static_cast<uint32_t>(DecodeDecision(*iaid_, prev));
  return prev - (1u << codeLength);
}

void TArithmeticDecoder::ResetIntegerContexts(int symbolCodeLength) {
  for (TArithmeticDecoderStats* table :
       {&iadh, &iadw, &iaex, &iaai, &iadt, &iait, &iafs, &iads, &iardx, &iardy, &iardw, &iardh, &iari})
    table->Reset();
  if (symbolCodeLength < 0 || symbolCodeLength > 30) throw EJBIG2Error("symbol code length out of range");
  size_t size = size_t{1} << (symbolCodeLength + 1);
  if (iaid_->Size() == size)
    iaid_->Reset();
  else
    iaid_ = std::make_unique<TArithmeticDecoderStats>(size);
}

void TArithmeticDecoder::Prepare(std::unique_ptr<TArithmeticDecoderStats>& table, size_t size,
                                 const TArithmeticDecoderStats* retained) {
  if (retained && retained->Size() == size) {
    if (table->Size() == size)
      table->CopyFrom(*retained);
    else
      table = retained->Clone();
  } else if (table->Size() == size) {
    table->Reset();
  } else {
    table = std::make_unique<TArithmeticDecoderStats>(size);
  }
}

std::unique_ptr<TArithmeticDecoderStats> TArithmeticDecoder::TakeGenericStats() {
  return std::exchange(generic_, std::make_unique<TArithmeticDecoderStats>(2));
}

std::unique_ptr<TArithmeticDecoderStats> TArithmeticDecoder::TakeRefinementStats() {
  return std::exchange(refinement_, std::make_unique<TArithmeticDecoderStats>(2));
}

void TArithmeticDecoder::ReleaseContexts() {
  if (generic_->Size() > 2) generic_ = std::make_unique<TArithmeticDecoderStats>(2);
  if (refinement_->Size() > 2) refinement_ = std::make_unique<TArithmeticDecoderStats>(2);
}

void TArithmeticDecoder::PrepareGenericContexts(int templateId, const TArithmeticDecoderStats* retained) {
  static constexpr int kBits[4] = {16, 13, 10, 10};
  Prepare(generic_, size_t{1} << kBits[templateId & 3], retained);
}

void TArithmeticDecoder::PrepareRefinementContexts(int templateId, const TArithmeticDecoderStats* retained) {
  Prepare(refinement_, size_t{1} << (templateId & 1 ? 10 : 13), retained);
}
