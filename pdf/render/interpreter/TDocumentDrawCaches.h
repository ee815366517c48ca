#pragma once
// What the renderer keeps for the whole open document beside its fonts, so that the pages of a book
// that share resources (a logo, a chart drawn on many pages) do not decode or sample them again on
// every page. It lives as long as the document's font collection, which is made anew when the document
// changes. Everything is kept by object and generation number, never by the object's address: the
// objects a page reads may be freed and others made at the same address.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "pdf/render/interpreter/TPDFImageCache.h"
#include "pdf/render/shading/ShadingPixelSources.h"

class TPDFObject;
class TPDFStream;

struct TDocumentDrawCaches {
  // Decoded pictures may fill the image cache within one page; what stays for the next follows the
  // size of the page drawn: a few pages' pixels, from kMinPicturesKept up to kMaxPicturesKept. A
  // thumbnail run keeps little, so that a picture drawn far below its size does not outlive its page.
  static constexpr int64_t kMinPicturesKept = 4 * 1024 * 1024;
  static constexpr int64_t kMaxPicturesKept = 32 * 1024 * 1024;
  static int64_t PicturesKeptBetweenPages(int64_t pageWidth, int64_t pageHeight);
  // Colour tables of shadings (at most a few kilobytes each); all are dropped when there are more.
  static constexpr size_t kMaxShadingTables = 2048;
  // Decoded stream data kept at most, in all and for one stream; all is dropped when it would be more.
  static constexpr size_t kMaxDecodedBytes = 16 * 1024 * 1024;
  static constexpr size_t kMaxOneDecodedBytes = 4 * 1024 * 1024;

  // Decoders of the pictures drawn onto page bitmaps.
  TPDFImageCache drawnImages;

  // The place of the colour table of the shading a resource entry names; nullptr when the entry is
  // no reference (a direct shading has nothing to be known by).
  TShadingTable* ShadingTable(TPDFObject* entry);

  // The decoded data of a stream read on many pages (a form's content, a colour profile), decoded on its
  // first use; only an indirect stream is kept. The caller holds what it reads: a nested form may push
  // it out of the cache meanwhile.
  std::shared_ptr<const std::string> Decoded(TPDFStream& stream);
  size_t DecodedBytes() const { return decodedBytes_; }
  size_t ShadingTableCount() const { return shadingTables_.size(); }

 private:
  std::unordered_map<uint64_t, TShadingTable> shadingTables_;
  struct KeptContent {
    uint32_t revision = 0;
    std::shared_ptr<const std::string> content;
  };
  std::unordered_map<uint64_t, KeptContent> decoded_;
  size_t decodedBytes_ = 0;
};
