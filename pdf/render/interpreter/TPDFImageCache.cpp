#include "pdf/render/interpreter/TPDFImageCache.h"

TPDFImageDecoder* TPDFImageCache::Find(int32_t number, int32_t generation) const {
  for (const TPDFImageCollection& item : items_)
    if (item.number == number && item.generation == generation) return item.decoder.get();
  return nullptr;
}

TPDFImageDecoder* TPDFImageCache::Add(int32_t number, int32_t generation, std::unique_ptr<TPDFImageDecoder> decoder) {
  PurgeImageCache();
  size_ += decoder->GetDataSize();
  items_.push_back({number, generation, std::move(decoder)});
  return items_.back().decoder.get();
}

void TPDFImageCache::PurgeImageCache() {
  if (size_ <= limit && items_.size() < maxCount) return;
  items_.clear();
  size_ = 0;
}
