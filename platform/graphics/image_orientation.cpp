#include "platform/graphics/image_orientation.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform {
namespace {

constexpr uint32_t kOrientationTag = 274;
constexpr uint32_t kShortType = 3;
// Markers a JPEG file may hold before its metadata; a file with more is not read further.
constexpr int kMaxJpegSegments = 4096;

int Checked(uint32_t orientation) { return orientation >= 1 && orientation <= 8 ? int(orientation) : 1; }

// The Orientation entry (one SHORT) of the first directory of a TIFF structure: a TIFF file, or the
// block that follows "Exif\0\0" in a JPEG file.
int TiffOrientation(std::string_view tiff) {
  if (tiff.size() < 8) return 1;
  bool little = false;
  if (tiff.substr(0, 4) == std::string_view("II*\0", 4))
    little = true;
  else if (tiff.substr(0, 4) != std::string_view("MM\0*", 4))
    return 1;
  const auto byte = [&](size_t at) { return uint32_t(uint8_t(tiff[at])); };
  const auto u16 = [&](size_t at) { return little ? byte(at) | byte(at + 1) << 8 : byte(at) << 8 | byte(at + 1); };
  const auto u32 = [&](size_t at) { return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2); };
  const uint32_t directory = u32(4);
  if (directory > tiff.size() - 2) return 1;
  const uint32_t entries = u16(directory);
  for (uint32_t i = 0; i < entries; ++i) {
    const size_t at = size_t(directory) + 2 + 12 * size_t(i);
    if (at + 12 > tiff.size()) break;
    if (u16(at) != kOrientationTag) continue;
    if (u16(at + 2) != kShortType || u32(at + 4) < 1) return 1;
    return Checked(u16(at + 8));  // a single SHORT stands at the start of the value field
  }
  return 1;
}

// The orientation of the first APP1 "Exif" segment before the image data.
int JpegOrientation(std::string_view jpeg) {
  const auto byte = [&](size_t at) { return uint8_t(jpeg[at]); };
  size_t at = 2;
  for (int segments = 0; segments < kMaxJpegSegments && at + 4 <= jpeg.size(); ++segments) {
    if (byte(at) != 0xFF) return 1;
    const uint8_t marker = byte(at + 1);
    if (marker == 0xFF) {  // a fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // markers without a length
      at += 2;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return 1;  // the image data: no metadata follows
    const size_t length = size_t(byte(at + 2)) << 8 | byte(at + 3);
    if (length < 2 || length > jpeg.size() - at - 2) return 1;
    const std::string_view payload = jpeg.substr(at + 4, length - 2);
    if (marker == 0xE1 && payload.substr(0, 6) == std::string_view("Exif\0\0", 6))
      return TiffOrientation(payload.substr(6));
    at += 2 + length;
  }
  return 1;
}

// Where the stored pixel of upright pixel (x, y) lies: column ax x + bx y + cx, row ay x + by y + cy.
struct SourceMap {
  int ax, bx, cx, ay, by, cy;
};

SourceMap MapFor(int orientation, int w, int h) {
  switch (orientation) {
    case 2:
      return {-1, 0, w - 1, 0, 1, 0};
    case 3:
      return {-1, 0, w - 1, 0, -1, h - 1};
    case 4:
      return {1, 0, 0, 0, -1, h - 1};
    case 5:
      return {0, 1, 0, 1, 0, 0};
    case 6:
      return {0, 1, 0, -1, 0, h - 1};
    case 7:
      return {0, -1, w - 1, -1, 0, h - 1};
    case 8:
      return {0, -1, w - 1, 1, 0, 0};
    default:
      return {1, 0, 0, 0, 1, 0};
  }
}

}  // namespace

int ImageFileOrientation(std::string_view bytes) {
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xFF\xD8\xFF") return JpegOrientation(bytes);
  return TiffOrientation(bytes);
}

Bitmap Oriented(Bitmap stored, int orientation) {
  if (orientation < 2 || orientation > 8 || stored.Empty()) return stored;
  const int w = stored.Width(), h = stored.Height();
  const bool swap = SwapsSides(orientation);
  Bitmap out(swap ? h : w, swap ? w : h, stored.Format());
  if (stored.Format() == PixelFormat::Mono1 || stored.Format() == PixelFormat::Indexed8)
    out.SetPalette(stored.Palette());
  const SourceMap m = MapFor(orientation, w, h);
  if (stored.Format() == PixelFormat::Mono1) {
    for (int y = 0; y < out.Height(); ++y)
      for (int x = 0; x < out.Width(); ++x)
        out.SetIndex(x, y, stored.GetIndex(m.ax * x + m.bx * y + m.cx, m.ay * x + m.by * y + m.cy));
    return out;
  }
  // Along an upright row the source moves by a fixed step: a pixel across or a row down in the store.
  const ptrdiff_t size = BitsPerPixel(stored.Format()) / 8;
  const ptrdiff_t stride = ptrdiff_t(stored.Stride());
  const ptrdiff_t step = m.ax * size + m.ay * stride;
  const uint8_t* base = stored.Data();
  for (int y = 0; y < out.Height(); ++y) {
    ptrdiff_t from = ptrdiff_t(m.by * y + m.cy) * stride + ptrdiff_t(m.bx * y + m.cx) * size;
    uint8_t* to = out.Scanline(y);
    for (int x = 0; x < out.Width(); ++x, from += step, to += size) std::memcpy(to, base + from, size_t(size));
  }
  return out;
}

}  // namespace platform
