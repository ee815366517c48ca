#pragma once
// The renderer's decoded image XObjects, kept by object and generation number so that an image drawn
// again (on the same page or a later one) is not decoded again. When the pictures kept pass the limit,
// the next new image empties the cache before it is added.
#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/render/image/VellixImageDecoder.h"

struct TPDFImageCollection {
  int32_t number = 0;
  int32_t generation = 0;
  std::unique_ptr<TPDFImageDecoder> decoder;
};

class TPDFImageCache {
 public:
  static constexpr int64_t kDefaultLimit = 100000000;
  // Many small pictures cost more than their data: the cache is emptied at this count as well.
  static constexpr size_t kDefaultMaxCount = 4096;

  // The decoder kept for the image, or nullptr.
  TPDFImageDecoder* Find(int32_t number, int32_t generation) const;
  // Purges when over the limit, then keeps the decoder; returns it.
  TPDFImageDecoder* Add(int32_t number, int32_t generation, std::unique_ptr<TPDFImageDecoder> decoder);
  // Frees every decoder when the data kept exceeds the limit or the count reaches maxCount.
  void PurgeImageCache();

  size_t Count() const { return items_.size(); }
  int64_t Size() const { return size_; }
  int64_t limit = kDefaultLimit;
  size_t maxCount = kDefaultMaxCount;

 private:
  std::vector<TPDFImageCollection> items_;
  int64_t size_ = 0;
};
