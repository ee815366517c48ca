#pragma once
// The program's in-memory raster image. Rows are stored top-down, each padded to a multiple of four
// bytes (the layout Windows bitmaps use, so BMP rows are written as they stand). Pixel layouts:
//   Mono1    1 bit per pixel, most significant bit first, colours from the palette (2 entries)
//   Indexed8 1 byte per pixel, an index into the palette (up to 256 entries)
//   Bgr24    bytes B, G, R
//   Argb32   bytes B, G, R, A (a little-endian 0xAARRGGBB word); alpha is straight, not premultiplied
// Colours passed around are 0xAARRGGBB words.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// An image could not be decoded, encoded or made (bad data, unsupported kind, too large).
class ImageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class PixelFormat { Mono1, Indexed8, Bgr24, Argb32 };

struct ImageSize {
  int width = 0;
  int height = 0;
  bool operator==(const ImageSize&) const = default;
};

int BitsPerPixel(PixelFormat format);

// Bounds on images, checked before any pixel memory is reserved: each side at most kMaxImageSide, the
// pixel data at most kMaxImageBytes.
inline constexpr int64_t kMaxImageSide = 30000;
inline constexpr int64_t kMaxImageBytes = 400LL * 1024 * 1024;

// Raises ImageError ("Image size ... is not supported") unless a width x height image of `format`
// fits the bounds. Decoders call it with the sizes read from a file before they allocate.
void CheckImageSize(int64_t width, int64_t height, PixelFormat format);

// Bytes per row (4-byte aligned) of a width-pixel row.
size_t StrideFor(int width, PixelFormat format);

inline constexpr uint32_t MakeArgb(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
  return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}
inline constexpr uint8_t AlphaOf(uint32_t c) { return uint8_t(c >> 24); }
inline constexpr uint8_t RedOf(uint32_t c) { return uint8_t(c >> 16); }
inline constexpr uint8_t GreenOf(uint32_t c) { return uint8_t(c >> 8); }
inline constexpr uint8_t BlueOf(uint32_t c) { return uint8_t(c); }

class Bitmap {
 public:
  Bitmap() = default;
  // A zero-filled image (transparent black for Argb32, palette index 0 otherwise). Indexed formats get
  // a default palette: black and white for Mono1, a grey ramp for Indexed8. Raises ImageError when
  // the size is out of bounds.
  Bitmap(int width, int height, PixelFormat format);

  // Makes this a width x height image of `format` for a caller that writes every pixel: the memory
  // already held is reused where it is large enough, and the pixels are not cleared (only memory
  // added is zero-filled). Indexed formats get the default palette. Raises ImageError like the
  // constructor, leaving the image as it was.
  void Reshape(int width, int height, PixelFormat format);

  bool Empty() const { return width_ == 0 || height_ == 0; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  PixelFormat Format() const { return format_; }
  size_t Stride() const { return stride_; }

  uint8_t* Scanline(int y) { return data_.data() + size_t(y) * stride_; }
  const uint8_t* Scanline(int y) const { return data_.data() + size_t(y) * stride_; }
  uint8_t* Data() { return data_.data(); }
  const uint8_t* Data() const { return data_.data(); }
  size_t DataSize() const { return data_.size(); }

  // Palette of the indexed formats, 0xAARRGGBB entries (alpha below 255 marks transparent entries).
  const std::vector<uint32_t>& Palette() const { return palette_; }
  void SetPalette(std::vector<uint32_t> palette);  // at most 2 entries for Mono1, 256 for Indexed8

  // Colour of a pixel (palette looked up for indexed formats; alpha 255 for Bgr24).
  uint32_t GetPixel(int x, int y) const;
  // Sets a pixel's colour; indexed formats take the nearest palette entry.
  void SetPixel(int x, int y, uint32_t argb);
  // Raw palette index of an indexed pixel.
  int GetIndex(int x, int y) const;
  void SetIndex(int x, int y, int index);

  // Fills every pixel with one colour.
  void Fill(uint32_t argb);

  // True when some pixel is not fully opaque.
  bool HasTransparency() const;

  // A copy in another format. Converting to Mono1 or Indexed8 maps each colour to the nearest entry
  // of the default palette; to Bgr24 drops alpha (the colour channels stay as stored).
  Bitmap ConvertTo(PixelFormat format) const;

  bool operator==(const Bitmap& other) const;

 private:
  int NearestIndex(uint32_t argb) const;

  int width_ = 0;
  int height_ = 0;
  PixelFormat format_ = PixelFormat::Argb32;
  size_t stride_ = 0;
  std::vector<uint8_t> data_;
  std::vector<uint32_t> palette_;
};

}  // namespace platform
