#pragma once
// Colours described by an embedded ICC profile (ICCBased colour spaces, profiles inside JPEG and
// JPEG 2000 pictures) converted to the sRGB of our bitmaps through Little CMS. A profile that
// cannot be read, or that describes a space of another number of components, gives no transform:
// the caller then uses the alternate space. An RGB profile that Little CMS's fast 8-bit evaluation
// cannot hold (colours wrapping around) is evaluated exactly, or given no transform when even that
// parts from the exact colours.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

class TPDFIccTransform {
 public:
  // components: 1 grey, 3 RGB or 4 CMYK, 8 bits each and interleaved, CMYK with 255 as full ink.
  static std::unique_ptr<TPDFIccTransform> Create(std::string_view profile, int components);
  // The same, kept for reuse by the calling thread: building a transform costs more than converting a
  // small picture, and a document's pictures mostly share one profile. Null as Create gives null.
  static std::shared_ptr<const TPDFIccTransform> Shared(std::string_view profile, int components);
  ~TPDFIccTransform();
  TPDFIccTransform(const TPDFIccTransform&) = delete;
  TPDFIccTransform& operator=(const TPDFIccTransform&) = delete;

  int Components() const { return components_; }
  // count pixels of Components() bytes each into count B, G, R triples.
  void ToBgr(const uint8_t* samples, uint8_t* bgr, size_t count) const;
  // The same into R, G, B triples.
  void ToRgb(const uint8_t* samples, uint8_t* rgb, size_t count) const;

 private:
  TPDFIccTransform(void* context, void* toBgr, void* toRgb, int components)
      : context_(context), toBgr_(toBgr), toRgb_(toRgb), components_(components) {}

  void* context_;
  void* toBgr_;
  void* toRgb_;
  int components_;
};
