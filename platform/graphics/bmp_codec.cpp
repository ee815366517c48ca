#include "platform/graphics/bmp_codec.h"

#include <cstring>

namespace platform {
namespace {

uint16_t U16(std::string_view b, size_t at) { return uint16_t(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8)); }
uint32_t U32(std::string_view b, size_t at) {
  return uint32_t(uint8_t(b[at])) | (uint32_t(uint8_t(b[at + 1])) << 8) | (uint32_t(uint8_t(b[at + 2])) << 16) |
         (uint32_t(uint8_t(b[at + 3])) << 24);
}
void Put16(std::string& out, uint32_t v) { out.push_back(char(v & 0xFF)), out.push_back(char((v >> 8) & 0xFF)); }
void Put32(std::string& out, uint32_t v) { Put16(out, v & 0xFFFF), Put16(out, v >> 16); }

// Extracts the channel selected by `mask` from a pixel word, widened to 0..255.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  explicit Channel(uint32_t m = 0) : mask(m) {
    if (!m) return;
    while (!((m >> shift) & 1)) ++shift;
    while (bits < 32 - shift && ((m >> (shift + bits)) & 1)) ++bits;
  }
  uint8_t Get(uint32_t word) const {
    if (!mask) return 255;
    const uint32_t v = (word & mask) >> shift;
    if (bits >= 8) return uint8_t(v >> (bits - 8));
    // Fewer bits are widened by repeating their pattern (5 bits abcde become abcdeabc), as readers do.
    uint32_t wide = 0;
    int filled = 0;
    for (; filled < 8; filled += bits) wide = (wide << bits) | v;
    return uint8_t(wide >> (filled - 8));
  }
};

constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6;

// Run-length coded palette indexes (8 bits a pixel, or 4 bits packed high half first), in pairs of
// bytes: a count and the index (or two alternating indexes) to repeat, or 0 and an escape: 0 ends a
// row, 1 ends the picture, 2 moves right and down by the next two bytes, 3 and above is that many
// indexes stored as they are, padded to an even number of bytes. Rows run from the bottom up (from
// the top for a top-down header). As in the common readers, a run that passes a row's end goes on in
// the next row; pixels the data skips keep index 0. Every pair of input bytes gives at most 255 pixels.
void DecodeRle(std::string_view data, bool fourBit, bool topDown, Bitmap& out) {
  const int64_t width = out.Width(), height = out.Height();
  int64_t x = 0, row = 0;
  const auto put = [&](int index) {
    const int64_t at = row * width + x++;
    if (at >= width * height) return;
    const int64_t y = at / width;
    out.Scanline(int(topDown ? y : height - 1 - y))[at % width] = uint8_t(index);
  };
  const auto byte = [&](size_t at) { return int(uint8_t(data[at])); };
  const auto nibble = [](int pair, int i) { return (i & 1) ? pair & 0x0F : pair >> 4; };
  size_t at = 0;
  while (row < height && at + 2 <= data.size()) {
    const int count = byte(at), value = byte(at + 1);
    at += 2;
    if (count > 0) {
      for (int i = 0; i < count; ++i) put(fourBit ? nibble(value, i) : value);
    } else if (value == 0) {
      x = 0;
      ++row;
    } else if (value == 1) {
      return;
    } else if (value == 2) {
      if (at + 2 > data.size()) return;
      x += byte(at);
      row += byte(at + 1);
      at += 2;
    } else {
      const size_t stored = fourBit ? (size_t(value) + 1) / 2 : size_t(value);
      if (at + stored > data.size()) return;
      for (int i = 0; i < value; ++i) put(fourBit ? nibble(byte(at + size_t(i / 2)), i) : byte(at + size_t(i)));
      at += stored + (stored & 1);
    }
  }
}

}  // namespace

Bitmap DecodeBmp(std::string_view b) {
  if (b.empty()) throw ImageError("BMP file is empty");
  if (b.size() < 18 || b[0] != 'B' || b[1] != 'M') throw ImageError("BMP: not a BMP file");
  const uint32_t dataOffset = U32(b, 10);
  const uint32_t headerSize = U32(b, 14);
  // The OS/2 core header has 12 bytes; every other one reaches at least the bit depth (16 bytes).
  if (headerSize < 12 || (headerSize > 12 && headerSize < 16) || headerSize > 1024 ||
      14 + uint64_t(headerSize) > b.size())
    throw ImageError("BMP: bad header");
  // Fields a short header does not hold read as 0: nothing is read past the header.
  const size_t headerEnd = 14 + size_t(headerSize);
  const auto field32 = [&](size_t at) { return at + 4 <= headerEnd ? U32(b, at) : 0u; };
  int64_t width, height;
  int bpp;
  uint32_t compression = kBiRgb, colorsUsed = 0;
  uint32_t masks[4] = {0, 0, 0, 0};
  if (headerSize == 12) {  // OS/2 core header
    width = U16(b, 18), height = int16_t(U16(b, 20)), bpp = U16(b, 24);
  } else {
    width = int32_t(U32(b, 18)), height = int32_t(U32(b, 22)), bpp = U16(b, 28);
    compression = field32(30);
    colorsUsed = field32(46);
    if (headerSize >= 52) masks[0] = U32(b, 54), masks[1] = U32(b, 58), masks[2] = U32(b, 62);
    if (headerSize >= 56) masks[3] = U32(b, 66);
    // Masks of a plain 40-byte header follow it when the compression says bit fields.
    if (headerSize == 40 && (compression == kBiBitfields || compression == kBiAlphaBitfields)) {
      const size_t n = compression == kBiAlphaBitfields ? 4 : 3;
      if (54 + 4 * n > b.size()) throw ImageError("BMP: bad header");
      for (size_t i = 0; i < n; ++i) masks[i] = U32(b, 54 + 4 * i);
    }
  }
  const bool topDown = height < 0;
  if (topDown) height = -height;
  const bool rle = compression == kBiRle8 || compression == kBiRle4;
  if (compression != kBiRgb && compression != kBiBitfields && compression != kBiAlphaBitfields && !rle)
    throw ImageError("BMP: this compression is not supported");
  if (rle && bpp != (compression == kBiRle8 ? 8 : 4)) throw ImageError("BMP: run-length data of another bit depth");
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    throw ImageError("BMP: unsupported bit depth " + std::to_string(bpp));

  PixelFormat format = bpp == 1 ? PixelFormat::Mono1 : bpp <= 8 ? PixelFormat::Indexed8 : PixelFormat::Bgr24;
  if (bpp == 16 || bpp == 32) {
    if (compression == kBiRgb) {
      masks[0] = bpp == 16 ? 0x7C00 : 0xFF0000, masks[1] = bpp == 16 ? 0x03E0 : 0xFF00;
      masks[2] = bpp == 16 ? 0x001F : 0xFF, masks[3] = 0;
    }
    if (masks[3] || (bpp == 32 && compression == kBiRgb)) format = PixelFormat::Argb32;
  }
  CheckImageSize(width, height, format);

  const uint64_t rowBytes = ((uint64_t(width) * uint64_t(bpp) + 31) / 32) * 4;
  if (dataOffset > b.size() || (!rle && b.size() - dataOffset < rowBytes * uint64_t(height)))
    throw ImageError("BMP: file is cut short");

  Bitmap out(int(width), int(height), format);
  if (bpp <= 8) {
    const size_t entrySize = headerSize == 12 ? 3 : 4;
    const size_t paletteStart = 14 + headerSize + (headerSize == 40 && compression == kBiBitfields ? 12 : 0);
    size_t count = colorsUsed ? colorsUsed : (size_t(1) << bpp);
    if (count > (size_t(1) << bpp)) count = size_t(1) << bpp;
    if (paletteStart + count * entrySize > dataOffset) {
      count = dataOffset > paletteStart ? (dataOffset - paletteStart) / entrySize : 0;
    }
    std::vector<uint32_t> palette;
    for (size_t i = 0; i < count; ++i) {
      const size_t at = paletteStart + i * entrySize;
      palette.push_back(MakeArgb(255, uint8_t(b[at + 2]), uint8_t(b[at + 1]), uint8_t(b[at])));
    }
    out.SetPalette(std::move(palette));
  }
  if (rle) {
    DecodeRle(b.substr(dataOffset), compression == kBiRle4, topDown, out);
    return out;
  }
  const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
  bool anyAlpha = false;
  for (int64_t row = 0; row < height; ++row) {
    const int y = int(topDown ? row : height - 1 - row);
    const uint8_t* src = reinterpret_cast<const uint8_t*>(b.data()) + dataOffset + rowBytes * uint64_t(row);
    uint8_t* dst = out.Scanline(y);
    if (bpp == 1 || bpp == 8 || bpp == 24) {
      std::memcpy(dst, src, size_t(rowBytes));
    } else if (bpp == 4) {
      for (int64_t x = 0; x < width; ++x) dst[x] = (x & 1) ? (src[x / 2] & 0x0F) : (src[x / 2] >> 4);
    } else {
      for (int64_t x = 0; x < width; ++x) {
        const uint32_t word = bpp == 16 ? uint32_t(src[2 * x] | (src[2 * x + 1] << 8))
                                        : U32(std::string_view(reinterpret_cast<const char*>(src + 4 * x), 4), 0);
        const uint32_t argb = MakeArgb(alpha.Get(word), red.Get(word), green.Get(word), blue.Get(word));
        if (format == PixelFormat::Argb32 && compression == kBiRgb) {
          // A plain 32-bit bitmap keeps its fourth byte; it is alpha only when some pixel uses it.
          const uint8_t a = uint8_t(word >> 24);
          anyAlpha = anyAlpha || a != 0;
          out.SetPixel(int(x), y, (argb & 0x00FFFFFFu) | (uint32_t(a) << 24));
        } else {
          out.SetPixel(int(x), y, argb);
        }
      }
    }
  }
  if (format == PixelFormat::Argb32 && compression == kBiRgb && !anyAlpha) {
    for (int y = 0; y < out.Height(); ++y) {
      uint8_t* p = out.Scanline(y);
      for (int x = 0; x < out.Width(); ++x) p[size_t(x) * 4 + 3] = 255;
    }
  }
  return out;
}

std::string EncodeBmp(const Bitmap& bitmap) {
  if (bitmap.Empty()) throw ImageError("BMP: cannot encode an empty image");
  const PixelFormat format = bitmap.Format();
  const bool indexed = format == PixelFormat::Mono1 || format == PixelFormat::Indexed8;
  const bool alpha = format == PixelFormat::Argb32;
  const uint32_t headerSize = alpha ? 108 : 40;  // a V4 header carries the alpha mask
  std::vector<uint32_t> palette = bitmap.Palette();
  if (indexed) palette.resize(format == PixelFormat::Mono1 ? 2 : 256, 0xFF000000u);
  const uint32_t paletteBytes = uint32_t(palette.size()) * 4;
  const uint32_t offset = 14 + headerSize + paletteBytes;
  const uint64_t imageBytes = uint64_t(bitmap.Stride()) * uint64_t(bitmap.Height());
  if (offset + imageBytes > 0xFFFFFFFFu) throw ImageError("BMP: image too large for a BMP file");

  std::string out;
  out.reserve(size_t(offset + imageBytes));
  out += "BM";
  Put32(out, uint32_t(offset + imageBytes));
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, headerSize);
  Put32(out, uint32_t(bitmap.Width()));
  Put32(out, uint32_t(bitmap.Height()));  // bottom-up rows
  Put16(out, 1);
  Put16(out, uint32_t(BitsPerPixel(format)));
  Put32(out, alpha ? kBiBitfields : kBiRgb);
  Put32(out, uint32_t(imageBytes));
  Put32(out, 3780), Put32(out, 3780);  // 96 dots per inch
  Put32(out, indexed ? uint32_t(palette.size()) : 0);
  Put32(out, 0);
  if (alpha) {
    Put32(out, 0x00FF0000), Put32(out, 0x0000FF00), Put32(out, 0x000000FF), Put32(out, 0xFF000000);
    Put32(out, 0x73524742);     // colour space "sRGB"
    out.append(36 + 12, '\0');  // end points and gamma, unused for sRGB
  }
  for (uint32_t c : palette) {
    out.push_back(char(BlueOf(c))), out.push_back(char(GreenOf(c))), out.push_back(char(RedOf(c)));
    out.push_back('\0');
  }
  for (int y = bitmap.Height() - 1; y >= 0; --y)
    out.append(reinterpret_cast<const char*>(bitmap.Scanline(y)), bitmap.Stride());
  return out;
}

}  // namespace platform
