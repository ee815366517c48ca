#pragma once
// The PDF library's PNG writer: a bitmap (with an optional alpha mask, a resolution, a transparent
// colour and an ICC profile) as an 8-bit RGB or RGBA PNG with one IDAT chunk. The platform PNG codec
// is not used because these files carry chunks it does not write (pHYs at the rendering resolution,
// the named iCCP profile, a 16-bit tRNS colour).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/bitmap.h"

class TVellixStream;

// CRC-32 as PNG defines it (reflected, initial value all ones, final complement).
uint32_t PNGCRC32(std::string_view bytes);

class TPNGWriter {
 public:
  // Keeps a copy of the bitmap, or takes it over; Bgr24 and Argb32 pictures are kept as they are and
  // converted a row at a time while writing (Argb32's alpha is not written), other formats as Bgr24.
  explicit TPNGWriter(const platform::Bitmap& bitmap);
  explicit TPNGWriter(platform::Bitmap&& bitmap);

  void SetDPI(int32_t dpi) { resolution_ = dpi; }
  // nullptr: nothing. Otherwise each mask pixel's first byte (blue of a 24-bit copy), inverted when
  // asked, becomes the alpha of the image pixels it covers; the output becomes RGBA.
  void SetAlphaMask(const platform::Bitmap* mask, bool invert);
  // The profile is kept Flate-compressed.
  void SetICCProfile(std::string_view profile);
  void SetTransparentColor(uint8_t red, uint8_t green, uint8_t blue);
  // The fastest compression instead of the usual level, for pictures kept only until they are drawn.
  void SetFastCompression(bool fast) { fast_ = fast; }
  // Signature, IHDR, pHYs, tRNS (with a transparent colour), iCCP (with a profile), IDAT, IEND.
  // The rows are compressed as they are converted: no second picture of the page is made. False when
  // the stream took fewer bytes or compression failed.
  bool SaveToStream(TVellixStream& stream) const;

 private:
  void Keep(platform::Bitmap&& bitmap);
  // Row y as the PNG stores it: filter type 0, then R G B (and A) bytes.
  void PackRow(int y, std::string& row) const;
  bool CompressRows(std::string& packed) const;

  int32_t resolution_ = 0;
  platform::Bitmap bitmap_;
  bool alpha_ = false;
  std::vector<std::vector<uint8_t>> alphaRows_;
  bool transparentSet_ = false;
  uint8_t transparent_[3] = {0, 0, 0};
  std::string iccProfile_;
  bool fast_ = false;
};
