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
  uint32_t revision = 0;  // of the image stream when it was decoded
  // Shared with a draw in progress: a nested draw (a pattern cell) may empty the cache meanwhile.
  std::shared_ptr<TPDFImageDecoder> decoder;
  int64_t size = 0;  // what the decoder held when last counted
};

class TPDFImageCache {
 public:
  static constexpr int64_t kDefaultLimit = 100000000;
  // Many small pictures cost more than their data: the cache is emptied at this count as well.
  static constexpr size_t kDefaultMaxCount = 4096;

  // The decoder kept for the image (decoded from the stream's data of that revision), or nullptr.
  std::shared_ptr<TPDFImageDecoder> Find(int32_t number, int32_t generation, uint32_t revision = 0) const;
  // Purges when over the limit, then keeps the decoder (in place of one of another revision); returns it.
  std::shared_ptr<TPDFImageDecoder> Add(int32_t number, int32_t generation, std::shared_ptr<TPDFImageDecoder> decoder,
                                        uint32_t revision = 0);
  // Counts again what a kept decoder holds (its drawable forms are made at its first draw).
  void Recount(const TPDFImageDecoder* decoder);
  // Frees every decoder when the data kept exceeds the limit or the count reaches maxCount.
  void PurgeImageCache();
  // Frees every decoder when the data kept exceeds `bytes` (what may stay between pages).
  void KeepAtMost(int64_t bytes);

  size_t Count() const { return items_.size(); }
  int64_t Size() const { return size_; }
  int64_t limit = kDefaultLimit;
  size_t maxCount = kDefaultMaxCount;

 private:
  std::vector<TPDFImageCollection> items_;
  int64_t size_ = 0;
};
