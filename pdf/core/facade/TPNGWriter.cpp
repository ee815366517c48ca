#include "pdf/core/facade/TPNGWriter.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <utility>

#include "pdf/core/objects/VellixFlate.h"
#include "pdf/core/objects/VellixStreams.h"

namespace {

// One compressor a thread and level, reset for each picture: setting one up (a quarter of a megabyte of
// tables, fresh memory each time) cost about as much as compressing a thumbnail page. A reset compressor
// gives the same bytes as a new one.
class TReusedDeflater {
 public:
  explicit TReusedDeflater(int level) { ready_ = deflateInit(&z_, level) == Z_OK; }
  ~TReusedDeflater() {
    if (ready_) deflateEnd(&z_);
  }
  TReusedDeflater(const TReusedDeflater&) = delete;
  TReusedDeflater& operator=(const TReusedDeflater&) = delete;
  // The compressor, ready for a new stream; nullptr when zlib could not set it up.
  z_stream* Fresh() {
    if (!ready_ || deflateReset(&z_) != Z_OK) return nullptr;
    return &z_;
  }

 private:
  z_stream z_{};
  bool ready_ = false;
};

z_stream* FreshDeflater(int level) {
  thread_local TReusedDeflater fast(1), normal(3);
  return level == 1 ? fast.Fresh() : normal.Fresh();
}

void PutUInt32(std::string& out, uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>(v >> 16);
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}

// zlib's CRC-32 is the one PNG defines, computed many bytes at a time.
uint32_t UpdateCRC32(uint32_t crc, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto n = static_cast<uInt>(std::min<size_t>(bytes.size(), 1u << 30));
    crc = static_cast<uint32_t>(crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), n));
    bytes.remove_prefix(n);
  }
  return crc;
}

// A chunk is its length and type, its data, and the CRC of type and data: the parts before and after the
// data apart, for data written out on its own.
void AppendChunkHead(std::string& out, std::string_view type, size_t size) {
  PutUInt32(out, static_cast<uint32_t>(size));
  out += type;
}

void AppendChunkTail(std::string& out, std::string_view type, std::string_view data) {
  PutUInt32(out, UpdateCRC32(UpdateCRC32(0, type), data));
}

void AppendChunk(std::string& out, std::string_view type, std::string_view data) {
  AppendChunkHead(out, type, data.size());
  out += data;
  AppendChunkTail(out, type, data);
}

}  // namespace

uint32_t PNGCRC32(std::string_view bytes) { return UpdateCRC32(0, bytes); }

TPNGWriter::TPNGWriter(const platform::Bitmap& bitmap) {
  const bool kept = bitmap.Format() == platform::PixelFormat::Bgr24 || bitmap.Format() == platform::PixelFormat::Argb32;
  if (!bitmap.Empty()) Keep(kept ? platform::Bitmap(bitmap) : bitmap.ConvertTo(platform::PixelFormat::Bgr24));
}

TPNGWriter::TPNGWriter(platform::Bitmap&& bitmap) { Keep(std::move(bitmap)); }

void TPNGWriter::Keep(platform::Bitmap&& bitmap) {
  if (bitmap.Empty()) return;
  const bool kept = bitmap.Format() == platform::PixelFormat::Bgr24 || bitmap.Format() == platform::PixelFormat::Argb32;
  bitmap_ = kept ? std::move(bitmap) : bitmap.ConvertTo(platform::PixelFormat::Bgr24);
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

void TPNGWriter::PackRow(int y, std::string& row) const {
  const int width = bitmap_.Width(), height = bitmap_.Height();
  const size_t pixelBytes = alpha_ ? 4 : 3;
  row.assign(1 + pixelBytes * static_cast<size_t>(width), '\0');
  const std::vector<uint8_t>* maskRow = nullptr;
  const size_t maskRows = alphaRows_.size();
  if (alpha_ && maskRows > 0) {
    const size_t r = height > 1 ? static_cast<size_t>(y) * (maskRows - 1) / static_cast<size_t>(height - 1) : 0;
    maskRow = &alphaRows_[r];
  }
  const size_t sourceBytes = bitmap_.Format() == platform::PixelFormat::Argb32 ? 4 : 3;
  const uint8_t* p = bitmap_.Scanline(y);
  char* out = row.data() + 1;
  for (int x = 0; x < width; ++x, p += sourceBytes) {
    *out++ = static_cast<char>(p[2]);
    *out++ = static_cast<char>(p[1]);
    *out++ = static_cast<char>(p[0]);
    if (!alpha_) continue;
    uint8_t a = 255;
    if (maskRow && !maskRow->empty()) {
      const size_t maskWidth = maskRow->size();
      const size_t c = width > 1 ? static_cast<size_t>(x) * (maskWidth - 1) / static_cast<size_t>(width - 1) : 0;
      a = (*maskRow)[c];
    }
    *out++ = static_cast<char>(a);
  }
}

// The rows deflated one after another into one zlib stream (the same bytes as compressing all rows
// at once): only the compressed picture is held, never an uncompressed second one.
bool TPNGWriter::CompressRows(std::string& packed) const {
  packed.clear();
  const int height = bitmap_.Height();
  if (height == 0 || bitmap_.Width() == 0) return true;
  // Level 3 rather than zlib's default 6: on rendered pages (text and rules on white) the file comes out
  // as small or smaller in about half the time, which was most of the time of a page drawn to PNG;
  // photographs grow by a fifth. A thumbnail-size picture takes level 1: a quarter less time for a few
  // hundred bytes more.
  constexpr int64_t kSmallPicturePixels = 256 * 256;
  const bool small = int64_t(bitmap_.Width()) * bitmap_.Height() <= kSmallPicturePixels;
  z_stream* deflater = FreshDeflater(fast_ || small ? 1 : 3);
  if (!deflater) return false;
  z_stream& z = *deflater;
  std::string row;
  std::array<unsigned char, 65536> buffer{};
  bool ok = true;
  for (int y = 0; y <= height && ok; ++y) {
    const bool last = y == height;
    if (!last) PackRow(y, row);
    z.next_in = last ? nullptr : reinterpret_cast<Bytef*>(row.data());
    z.avail_in = last ? 0 : static_cast<uInt>(row.size());
    const int flush = last ? Z_FINISH : Z_NO_FLUSH;
    int r = Z_OK;
    do {
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      r = deflate(&z, flush);
      if (r == Z_STREAM_ERROR) {
        ok = false;
        break;
      }
      packed.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - z.avail_out);
    } while (z.avail_out == 0 || (last && r != Z_STREAM_END));
    if (last && r != Z_STREAM_END) ok = false;
  }
  return ok;
}

bool TPNGWriter::SaveToStream(TVellixStream& stream) const {
  const int width = bitmap_.Width(), height = bitmap_.Height();
  // With a mask that has no rows there is nothing to take alpha from: every pixel stays opaque.
  const bool alpha = alpha_;
  std::string packed;
  if (!CompressRows(packed)) return false;

  std::string ihdr;
  PutUInt32(ihdr, static_cast<uint32_t>(width));
  PutUInt32(ihdr, static_cast<uint32_t>(height));
  ihdr += static_cast<char>(8);
  ihdr += static_cast<char>(alpha ? 6 : 2);
  ihdr += std::string(3, '\0');

  const uint32_t perMetre = static_cast<uint32_t>(static_cast<int64_t>(resolution_) * 10000 / 254 + 1);
  std::string phys;
  PutUInt32(phys, perMetre);
  PutUInt32(phys, perMetre);
  phys += static_cast<char>(1);

  // The file goes out in three writes (what comes before the compressed rows, the rows, what comes after):
  // a thumbnail's chunks written piece by piece cost more in calls than in bytes.
  std::string file;
  file.append("\x89PNG\r\n\x1A\n", 8);
  AppendChunk(file, "IHDR", ihdr);
  AppendChunk(file, "pHYs", phys);
  if (transparentSet_) {
    std::string trns;
    for (uint8_t c : transparent_) {
      trns += '\0';
      trns += static_cast<char>(c);
    }
    AppendChunk(file, "tRNS", trns);
  }
  if (!iccProfile_.empty()) {
    std::string iccp("VLXProfile");
    iccp += '\0';
    iccp += '\0';
    iccp += iccProfile_;
    AppendChunk(file, "iCCP", iccp);
  }
  AppendChunkHead(file, "IDAT", packed.size());
  std::string tail;
  AppendChunkTail(tail, "IDAT", packed);
  AppendChunk(tail, "IEND", "");
  return stream.WriteBytes(file) && (packed.empty() || stream.WriteBytes(packed)) && stream.WriteBytes(tail);
}
