#include "pdf/render/interpreter/TPDFImageCache.h"

#include <cstddef>

std::shared_ptr<TPDFImageDecoder> TPDFImageCache::Find(int32_t number, int32_t generation, uint32_t revision) const {
  for (const TPDFImageCollection& item : items_)
    if (item.number == number && item.generation == generation && item.revision == revision) return item.decoder;
  return nullptr;
}

std::shared_ptr<TPDFImageDecoder> TPDFImageCache::Add(int32_t number, int32_t generation,
                                                      std::shared_ptr<TPDFImageDecoder> decoder, uint32_t revision) {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].number == number && items_[i].generation == generation) {
      size_ -= items_[i].size;
      items_.erase(items_.begin() + std::ptrdiff_t(i));
      break;
    }
  PurgeImageCache();
  const int64_t size = decoder->GetDataSize();
  size_ += size;
  items_.push_back({number, generation, revision, decoder, size});
  return decoder;
}

void TPDFImageCache::Recount(const TPDFImageDecoder* decoder) {
  for (TPDFImageCollection& item : items_)
    if (item.decoder.get() == decoder) {
      const int64_t size = decoder->GetDataSize();
      size_ += size - item.size;
      item.size = size;
      return;
    }
}

void TPDFImageCache::PurgeImageCache() {
  if (size_ <= limit && items_.size() < maxCount) return;
  items_.clear();
  size_ = 0;
}

void TPDFImageCache::KeepAtMost(int64_t bytes) {
  if (size_ <= bytes) return;
  items_.clear();
  size_ = 0;
}
