#include "pdf/core/facade/TPNGWriter.h"

#include <array>

#include "pdf/core/objects/VellixFlate.h"
#include "pdf/core/objects/VellixStreams.h"

namespace {

const std::array<uint32_t, 256>& CrcTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

void PutUInt32(std::string& out, uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>(v >> 16);
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}

void PutChunk(std::string& out, std::string_view type, std::string_view data) {
  PutUInt32(out, static_cast<uint32_t>(data.size()));
  std::string typed(type);
  typed += data;
  out += typed;
  PutUInt32(out, PNGCRC32(typed));
}

}  // namespace

uint32_t PNGCRC32(std::string_view bytes) {
  const auto& table = CrcTable();
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

TPNGWriter::TPNGWriter(const platform::Bitmap& bitmap) {
  if (!bitmap.Empty()) bitmap_ = bitmap.ConvertTo(platform::PixelFormat::Bgr24);
}

void TPNGWriter::SetAlphaMask(const platform::Bitmap* mask, bool invert) {
  if (!mask) return;
  alphaRows_.clear();
  if (!mask->Empty()) {
    const platform::Bitmap copy = mask->ConvertTo(platform::PixelFormat::Bgr24);
    alphaRows_.resize(static_cast<size_t>(copy.Height()));
    for (int y = 0; y < copy.Height(); ++y) {
      const uint8_t* line = copy.Scanline(y);
      auto& row = alphaRows_[static_cast<size_t>(y)];
      row.resize(static_cast<size_t>(copy.Width()));
      for (int x = 0; x < copy.Width(); ++x) {
        const uint8_t v = line[static_cast<size_t>(x) * 3];
        row[static_cast<size_t>(x)] = invert ? static_cast<uint8_t>(255 - v) : v;
      }
    }
  }
  alpha_ = true;
}

void TPNGWriter::SetICCProfile(std::string_view profile) { iccProfile_ = FlateCompressStr(profile); }

void TPNGWriter::SetTransparentColor(uint8_t red, uint8_t green, uint8_t blue) {
  transparentSet_ = true;
  transparent_[0] = red;
  transparent_[1] = green;
  transparent_[2] = blue;
}

bool TPNGWriter::SaveToStream(TVellixStream& stream) const {
  const int width = bitmap_.Width(), height = bitmap_.Height();
  // With a mask that has no rows there is nothing to take alpha from: every pixel stays opaque.
  const bool alpha = alpha_;
  std::string out("\x89PNG\r\n\x1A\n", 8);

  std::string ihdr;
  PutUInt32(ihdr, static_cast<uint32_t>(width));
  PutUInt32(ihdr, static_cast<uint32_t>(height));
  ihdr += static_cast<char>(8);
  ihdr += static_cast<char>(alpha ? 6 : 2);
  ihdr += std::string(3, '\0');
  PutChunk(out, "IHDR", ihdr);

  const uint32_t perMetre = static_cast<uint32_t>(static_cast<int64_t>(resolution_) * 10000 / 254 + 1);
  std::string phys;
  PutUInt32(phys, perMetre);
  PutUInt32(phys, perMetre);
  phys += static_cast<char>(1);
  PutChunk(out, "pHYs", phys);

  if (transparentSet_) {
    std::string trns;
    for (uint8_t c : transparent_) {
      trns += '\0';
      trns += static_cast<char>(c);
    }
    PutChunk(out, "tRNS", trns);
  }
  if (!iccProfile_.empty()) {
    std::string iccp("VLXProfile");
    iccp += '\0';
    iccp += '\0';
    iccp += iccProfile_;
    PutChunk(out, "iCCP", iccp);
  }

  const size_t pixelBytes = alpha ? 4 : 3;
  std::string raw;
  raw.reserve(static_cast<size_t>(height) * (1 + pixelBytes * static_cast<size_t>(width)));
  const size_t maskRows = alphaRows_.size();
  for (int y = 0; y < height; ++y) {
    raw += '\0';
    const uint8_t* line = bitmap_.Scanline(y);
    const std::vector<uint8_t>* maskRow = nullptr;
    if (alpha && maskRows > 0) {
      const size_t r = height > 1 ? static_cast<size_t>(y) * (maskRows - 1) / static_cast<size_t>(height - 1) : 0;
      maskRow = &alphaRows_[r];
    }
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = line + static_cast<size_t>(x) * 3;
      raw += static_cast<char>(p[2]);
      raw += static_cast<char>(p[1]);
      raw += static_cast<char>(p[0]);
      if (!alpha) continue;
      uint8_t a = 255;
      if (maskRow && !maskRow->empty()) {
        const size_t maskWidth = maskRow->size();
        const size_t c = width > 1 ? static_cast<size_t>(x) * (maskWidth - 1) / static_cast<size_t>(width - 1) : 0;
        a = (*maskRow)[c];
      }
      raw += static_cast<char>(a);
    }
  }
  std::string packed;
  if (fast_) {
    try {
      packed = FlateCompressRaw(raw, 1);
    } catch (...) {
      packed.clear();
    }
  } else {
    packed = FlateCompressStr(raw);
  }
  PutChunk(out, "IDAT", packed);
  PutChunk(out, "IEND", "");
  return stream.WriteBytes(out);
}
