#include "pdf/render/output/TGIFEncoder.h"

#include <algorithm>

int32_t THashTable::NextProbe(int32_t h) {
  int32_t next = h == 0 ? -1 : h - (kSize - h);
  if (next < 0) next += kSize;
  return next;
}

int32_t THashTable::Lookup(uint32_t key) const {
  int32_t h = FirstProbe(key);
  // The probe walk visits thousands of slots and the table is never more than half full, so an
  // empty slot always ends it; the bound only guards against a table that was filled by mistake.
  for (int32_t probes = 0; probes < kSize; ++probes) {
    const uint32_t slot = slots_[size_t(h)];
    if (slot == kEmpty) return -1;
    if ((slot >> 12) == key) return int32_t(slot & 0xFFFu);
    h = NextProbe(h);
  }
  return -1;
}

void THashTable::Insert(uint32_t key, int32_t code) {
  int32_t h = FirstProbe(key);
  for (int32_t probes = 0; probes < kSize; ++probes) {
    if (slots_[size_t(h)] == kEmpty) {
      slots_[size_t(h)] = (key << 12) + uint32_t(code);
      return;
    }
    h = NextProbe(h);
  }
}

void TGIFStream::Write(uint8_t byte) {
  buffer_[count_++] = byte;
  if (count_ == buffer_.size()) Flush();
}

void TGIFStream::Flush() {
  if (count_ == 0) return;
  out_ += char(count_);
  out_.append(reinterpret_cast<const char*>(buffer_.data()), count_);
  count_ = 0;
}

void TAbstractGIFEncoder::Compress(std::string& out, int32_t bitsPerPixel, int32_t maxColor, const uint8_t* pixels,
                                   bool interlace, int32_t height, int32_t width) {
  (void)maxColor;
  (void)interlace;
  bitsPerPixel_ = std::clamp(bitsPerPixel, 2, 8);
  out += char(bitsPerPixel_);
  initialCodeWidth_ = bitsPerPixel_ + 1;
  codeWidth_ = initialCodeWidth_;
  maxCode_ = (1 << codeWidth_) - 1;
  clearCode_ = 1 << bitsPerPixel_;
  endCode_ = clearCode_ + 1;
  nextFreeCode_ = clearCode_ + 2;
  clearFlag_ = false;
  accumulator_ = 0;
  accumulatedBits_ = 0;
  pixels_ = pixels;
  width_ = width;
  height_ = height;
  pixelCount_ = int64_t(std::max(width, 0)) * std::max(height, 0);
  stream_ = std::make_unique<TGIFStream>(out);
  table_ = std::make_unique<THashTable>();
  if (pixels_ && width_ > 0 && height_ > 0) CompressPixels();
  Output(endCode_);
  stream_.reset();
  table_.reset();
  out += '\0';
}

void TGIFEncoder::Output(int32_t code) {
  accumulator_ |= uint32_t(code) << accumulatedBits_;
  accumulatedBits_ += codeWidth_;
  while (accumulatedBits_ >= 8) {
    stream_->Write(uint8_t(accumulator_));
    accumulator_ >>= 8;
    accumulatedBits_ -= 8;
  }
  if (code == endCode_ && accumulatedBits_ > 0) {
    stream_->Write(uint8_t(accumulator_));
    accumulator_ = 0;
    accumulatedBits_ = 0;
  }
  if (clearFlag_) {
    codeWidth_ = initialCodeWidth_;
    maxCode_ = (1 << codeWidth_) - 1;
    clearFlag_ = false;
  } else if (nextFreeCode_ > maxCode_) {
    ++codeWidth_;
    maxCode_ = codeWidth_ >= 12 ? 4096 : (1 << codeWidth_) - 1;
  }
}

void TGIFEncoder::ClearTable() {
  clearFlag_ = true;
  Output(clearCode_);
  table_->Clear();
  nextFreeCode_ = clearCode_ + 2;
}

void TGIFEncoder::CompressPixels() {
  ClearTable();
  const uint32_t maxPixel = (1u << bitsPerPixel_) - 1;
  prefix_ = pixels_[0] & maxPixel;
  for (int64_t i = 1; i < pixelCount_; ++i) {
    const uint32_t pixel = pixels_[i] & maxPixel;
    const uint32_t key = (uint32_t(prefix_) << 8) + pixel;
    const int32_t code = table_->Lookup(key);
    if (code >= 0) {
      prefix_ = code;
      continue;
    }
    Output(prefix_);
    prefix_ = int32_t(pixel);
    if (nextFreeCode_ > kLastCode) {
      ClearTable();
    } else {
      table_->Insert(key, nextFreeCode_++);
    }
  }
  Output(prefix_);
}
