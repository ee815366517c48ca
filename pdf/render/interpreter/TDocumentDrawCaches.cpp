#include "pdf/render/interpreter/TDocumentDrawCaches.h"

#include <algorithm>

#include "pdf/core/objects/PDFObjects.h"

namespace {

uint64_t KeyOf(int32_t number, int32_t generation) { return (uint64_t(uint32_t(number)) << 32) | uint32_t(generation); }

}  // namespace

TShadingTable* TDocumentDrawCaches::ShadingTable(TPDFObject* entry) {
  const auto* ref = PDFCast<TPDFIndRef>(entry);
  if (!ref) return nullptr;
  const uint64_t key = KeyOf(ref->GetNumber(), ref->GetGeneration());
  if (shadingTables_.size() >= kMaxShadingTables && !shadingTables_.count(key)) shadingTables_.clear();
  return &shadingTables_[key];
}

std::shared_ptr<const std::string> TDocumentDrawCaches::Decoded(TPDFStream& stream) {
  if (stream.ObjectNumber() <= 0) return std::make_shared<const std::string>(stream.Decode());
  const uint64_t key = KeyOf(stream.ObjectNumber(), stream.Generation());
  auto kept = decoded_.find(key);
  if (kept != decoded_.end()) {
    if (kept->second.revision == stream.Revision()) return kept->second.content;
    decodedBytes_ -= kept->second.content->size();
    decoded_.erase(kept);
  }
  auto content = std::make_shared<const std::string>(stream.Decode());
  if (content->size() > kMaxOneDecodedBytes) return content;
  if (decodedBytes_ + content->size() > kMaxDecodedBytes) {
    decoded_.clear();
    decodedBytes_ = 0;
  }
  decoded_[key] = {stream.Revision(), content};
  decodedBytes_ += content->size();
  return content;
}

int64_t TDocumentDrawCaches::PicturesKeptBetweenPages(int64_t pageWidth, int64_t pageHeight) {
  constexpr int64_t kPages = 4, kBytesPerPixel = 4;
  // Sides beyond any bitmap's are held before they are multiplied.
  const int64_t pixels = std::clamp<int64_t>(pageWidth, 0, 1 << 20) * std::clamp<int64_t>(pageHeight, 0, 1 << 20);
  return std::clamp(pixels * kBytesPerPixel * kPages, kMinPicturesKept, kMaxPicturesKept);
}
