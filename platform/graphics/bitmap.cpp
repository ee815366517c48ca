/*
 * Holds the size rules, pixel access and format conversion of the raster image. The constructor
 * and Reshape both pass CheckImageSize before reserving pixel memory, then set stride, buffer and
 * default palette to match. GetPixel and SetPixel turn palette indexes into colours and back;
 * Fill, comparison and conversions from or to indexed formats build on them. Pixel coordinates are
 * taken as given, so callers must keep them inside the image.
 */
#include "platform/graphics/bitmap.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace platform {

int BitsPerPixel(PixelFormat format) {
  switch (format) {
    case PixelFormat::Mono1:
      return 1;
    case PixelFormat::Indexed8:
      return 8;
    case PixelFormat::Bgr24:
      return 24;
    case PixelFormat::Argb32:
      return 32;
  }
  return 32;
}

size_t StrideFor(int width, PixelFormat format) {
  const size_t bits = size_t(width) * size_t(BitsPerPixel(format));
  // Rounds the bits up to whole 32-bit units: 10 pixels of Bgr24 are 240 bits, (240 + 31) / 32 = 8
  // units, 32 bytes.
  return ((bits + 31) / 32) * 4;
}

void CheckImageSize(int64_t width, int64_t height, PixelFormat format) {
  auto fail = [&](const char* why) {
    throw ImageError("Image size " + std::to_string(width) + " x " + std::to_string(height) + " is not supported (" +
                     why + ")");
  };
  if (width <= 0 || height <= 0) fail("empty image");
  if (width > kMaxImageSide || height > kMaxImageSide)
    fail(("a side exceeds " + std::to_string(kMaxImageSide) + " pixels").c_str());
  // The side check must come first: it makes the cast to int lossless and keeps the product far
  // from overflow. An Argb32 image of 10240 x 10240 is exactly 419430400 bytes and still passes.
  const int64_t bytes = int64_t(StrideFor(int(width), format)) * height;
  if (bytes > kMaxImageBytes) fail("more than 400 MB of pixels");
}

Bitmap::Bitmap(int width, int height, PixelFormat format) : format_(format) {
  CheckImageSize(width, height, format);
  width_ = width;
  height_ = height;
  stride_ = StrideFor(width, format);
  data_.assign(stride_ * size_t(height), 0);
  if (format == PixelFormat::Mono1) {
    palette_ = {0xFF000000u, 0xFFFFFFFFu};
  } else if (format == PixelFormat::Indexed8) {
    palette_.resize(256);
    for (uint32_t i = 0; i < 256; ++i) palette_[i] = MakeArgb(255, uint8_t(i), uint8_t(i), uint8_t(i));
  }
}

void Bitmap::Reshape(int width, int height, PixelFormat format) {
  CheckImageSize(width, height, format);
  const size_t stride = StrideFor(width, format);
  // Resized before any field changes, so a failed allocation leaves the image as it was. Old bytes
  // stay in place and need not match the new row layout, which is why the caller has to write
  // every pixel.
  data_.resize(stride * size_t(height));
  width_ = width;
  height_ = height;
  stride_ = stride;
  format_ = format;
  palette_.clear();
  if (format == PixelFormat::Mono1) {
    palette_ = {0xFF000000u, 0xFFFFFFFFu};
  } else if (format == PixelFormat::Indexed8) {
    palette_.resize(256);
    for (uint32_t i = 0; i < 256; ++i) palette_[i] = MakeArgb(255, uint8_t(i), uint8_t(i), uint8_t(i));
  }
}

void Bitmap::SetPalette(std::vector<uint32_t> palette) {
  // True-colour formats get limit 0, so only an empty palette passes. A shorter palette is
  // allowed; GetPixel shows indexes beyond it as opaque black.
  const size_t limit = format_ == PixelFormat::Mono1 ? 2 : format_ == PixelFormat::Indexed8 ? 256 : 0;
  if (palette.size() > limit) throw ImageError("Palette too large for the pixel format");
  palette_ = std::move(palette);
}

int Bitmap::GetIndex(int x, int y) const {
  const uint8_t* row = Scanline(y);
  // Bit 7 is the leftmost pixel: x = 10 lies in byte 1, shifted right by 7 - 2 = 5.
  if (format_ == PixelFormat::Mono1) return (row[x >> 3] >> (7 - (x & 7))) & 1;
  return row[x];
}

void Bitmap::SetIndex(int x, int y, int index) {
  uint8_t* row = Scanline(y);
  if (format_ == PixelFormat::Mono1) {
    const uint8_t mask = uint8_t(0x80 >> (x & 7));
    if (index & 1)
      row[x >> 3] |= mask;
    else
      row[x >> 3] &= uint8_t(~mask);
  } else {
    row[x] = uint8_t(index);
  }
}

uint32_t Bitmap::GetPixel(int x, int y) const {
  const uint8_t* row = Scanline(y);
  switch (format_) {
    case PixelFormat::Mono1:
    case PixelFormat::Indexed8: {
      const size_t i = size_t(GetIndex(x, y));
      return i < palette_.size() ? palette_[i] : 0xFF000000u;
    }
    case PixelFormat::Bgr24: {
      const uint8_t* p = row + size_t(x) * 3;
      return MakeArgb(255, p[2], p[1], p[0]);
    }
    case PixelFormat::Argb32: {
      const uint8_t* p = row + size_t(x) * 4;
      return MakeArgb(p[3], p[2], p[1], p[0]);
    }
  }
  return 0;
}

// Scans the palette for the smallest sum of squared differences over alpha, red, green and blue.
// Ties keep the lower index, and an empty palette gives 0. In the default Mono1 palette opaque
// grey 127 is 3 * 127 * 127 from black and 3 * 128 * 128 from white, so it becomes black; grey 128
// becomes white.
int Bitmap::NearestIndex(uint32_t argb) const {
  int best = 0;
  int64_t bestDistance = std::numeric_limits<int64_t>::max();
  for (size_t i = 0; i < palette_.size(); ++i) {
    const uint32_t c = palette_[i];
    const int da = int(AlphaOf(c)) - AlphaOf(argb), dr = int(RedOf(c)) - RedOf(argb);
    const int dg = int(GreenOf(c)) - GreenOf(argb), db = int(BlueOf(c)) - BlueOf(argb);
    const int64_t d = int64_t(da) * da + int64_t(dr) * dr + int64_t(dg) * dg + int64_t(db) * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = int(i);
      if (d == 0) break;
    }
  }
  return best;
}

void Bitmap::SetPixel(int x, int y, uint32_t argb) {
  uint8_t* row = Scanline(y);
  switch (format_) {
    case PixelFormat::Mono1:
    case PixelFormat::Indexed8:
      SetIndex(x, y, NearestIndex(argb));
      break;
    case PixelFormat::Bgr24: {
      uint8_t* p = row + size_t(x) * 3;
      p[0] = BlueOf(argb), p[1] = GreenOf(argb), p[2] = RedOf(argb);
      break;
    }
    case PixelFormat::Argb32: {
      uint8_t* p = row + size_t(x) * 4;
      p[0] = BlueOf(argb), p[1] = GreenOf(argb), p[2] = RedOf(argb), p[3] = AlphaOf(argb);
      break;
    }
  }
}

void Bitmap::Fill(uint32_t argb) {
  if (Empty()) return;
  for (int x = 0; x < width_; ++x) SetPixel(x, 0, argb);
  // Copies whole strides, so indexed formats need the palette search for the first row only.
  for (int y = 1; y < height_; ++y) std::memcpy(Scanline(y), Scanline(0), stride_);
}

bool Bitmap::HasTransparency() const {
  if (format_ == PixelFormat::Bgr24) return false;
  if (format_ != PixelFormat::Argb32) {
    // Judged by the palette alone, whether or not a pixel uses the transparent entry.
    return std::any_of(palette_.begin(), palette_.end(), [](uint32_t c) { return AlphaOf(c) != 255; });
  }
  for (int y = 0; y < height_; ++y) {
    const uint8_t* p = Scanline(y);
    for (int x = 0; x < width_; ++x)
      if (p[size_t(x) * 4 + 3] != 255) return true;
  }
  return false;
}

Bitmap Bitmap::ConvertTo(PixelFormat format) const {
  if (format == format_) return *this;
  if (Empty()) return Bitmap();
  Bitmap out(width_, height_, format);
  if (format == PixelFormat::Argb32 || format == PixelFormat::Bgr24) {
    const int bpp = format == PixelFormat::Argb32 ? 4 : 3;
    for (int y = 0; y < height_; ++y) {
      uint8_t* d = out.Scanline(y);
      const uint8_t* s = Scanline(y);
      if (format_ == PixelFormat::Bgr24) {  // Bgr24 -> Argb32
        for (int x = 0; x < width_; ++x, d += 4, s += 3) d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255;
      } else if (format_ == PixelFormat::Argb32) {  // Argb32 -> Bgr24
        for (int x = 0; x < width_; ++x, d += 3, s += 4) d[0] = s[0], d[1] = s[1], d[2] = s[2];
      } else {
        for (int x = 0; x < width_; ++x, d += bpp) {
          const uint32_t c = GetPixel(x, y);
          d[0] = BlueOf(c), d[1] = GreenOf(c), d[2] = RedOf(c);
          if (bpp == 4) d[3] = AlphaOf(c);
        }
      }
    }
    return out;
  }
  // The new image carries the default palette, so the source's own palette does not survive, and
  // each pixel costs a palette search.
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) out.SetPixel(x, y, GetPixel(x, y));
  return out;
}

bool Bitmap::operator==(const Bitmap& other) const {
  // Compares colours, not bytes: images of different formats are equal when each pixel reads as
  // the same colour, and row padding plays no part.
  if (width_ != other.width_ || height_ != other.height_) return false;
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      if (GetPixel(x, y) != other.GetPixel(x, y)) return false;
  return true;
}

}  // namespace platform
