/*
 * Writes a Bitmap as a TIFF held in a string and reads the first image of a TIFF back into a
 * Bitmap. libtiff does its file work through callbacks on a small in-memory file, which also
 * collects its first error message. Writing sets the tags, sends the rows in order and must close
 * the handle before the bytes are taken. Reading lets libtiff's RGBA interface convert whatever
 * layout the file has into a 32-bit raster, which is then copied pixel by pixel.
 */
#include "platform/graphics/tiff_codec.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <tiffio.h>

namespace platform {
namespace {

// A growable in-memory file for libtiff, which seeks back and forth while it writes.
struct MemoryFile {
  std::string data;
  std::string_view input;  // when reading
  bool reading = false;
  // Shared by reads, writes and seeks. It may lie past the end: a read there returns 0 bytes, and
  // a write fills the gap with zeros.
  uint64_t position = 0;
  std::string error;

  uint64_t Size() const { return reading ? input.size() : data.size(); }
};

tmsize_t ReadProc(thandle_t h, void* buffer, tmsize_t size) {
  auto* f = static_cast<MemoryFile*>(h);
  const uint64_t total = f->Size();
  if (size <= 0 || f->position >= total) return 0;
  // A request running past the end is shortened: asking for 100 bytes with 30 left returns 30, and
  // libtiff judges whether that is enough.
  const uint64_t n = std::min<uint64_t>(uint64_t(size), total - f->position);
  std::memcpy(buffer, (f->reading ? f->input.data() : f->data.data()) + f->position, size_t(n));
  f->position += n;
  return tmsize_t(n);
}

tmsize_t WriteProc(thandle_t h, void* buffer, tmsize_t size) {
  auto* f = static_cast<MemoryFile*>(h);
  if (f->reading || size < 0) return -1;
  const uint64_t end = f->position + uint64_t(size);
  // Caps the growth of the output; -1 tells libtiff that the write failed.
  if (end > uint64_t(kMaxImageBytes) * 2) return -1;
  // Grows only when writing past the end. libtiff also goes back to patch earlier offsets, and
  // that must overwrite in place without cutting the data.
  if (end > f->data.size()) f->data.resize(size_t(end), '\0');
  std::memcpy(f->data.data() + f->position, buffer, size_t(size));
  f->position = end;
  return size;
}

toff_t SeekProc(thandle_t h, toff_t offset, int whence) {
  auto* f = static_cast<MemoryFile*>(h);
  uint64_t base = whence == SEEK_CUR ? f->position : whence == SEEK_END ? f->Size() : 0;
  // The offset is unsigned, so a backward seek arrives as a huge number and relies on wraparound:
  // position 100 plus an offset of -20 gives 80. A target before the start wraps to a huge value
  // and is refused by the limit below.
  const uint64_t target = base + offset;
  if (target > uint64_t(kMaxImageBytes) * 2) return toff_t(-1);
  f->position = target;
  return target;
}

// The bytes belong to the MemoryFile, so closing the TIFF handle releases nothing here.
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return static_cast<MemoryFile*>(h)->Size(); }
// Returning 0 declines memory mapping, so libtiff goes through ReadProc.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

int OnError(TIFF*, void* user, const char* module, const char* format, va_list args) {
  auto* f = static_cast<MemoryFile*>(user);
  // Keeps the first message, as later ones are often mere consequences of it. Text beyond 511
  // characters is cut off.
  if (f->error.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    f->error = text;
  }
  // A nonzero result stops libtiff from passing the message on to its global handler as well.
  return 1;
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct OptionsDeleter {
  void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};
struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};

// The handle keeps a pointer to file for its callbacks, so file must outlive it; both callers
// declare file first. The options can go when this function returns, because libtiff copies them
// while opening.
std::unique_ptr<TIFF, TiffCloser> Open(MemoryFile& file, const char* mode) {
  std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
  if (!options) throw ImageError("TIFF: out of memory");
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnError, &file);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnWarning, &file);
  // Limits any single allocation by libtiff, so sizes claimed in a damaged file cannot demand
  // unbounded memory.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t(kMaxImageBytes));
  TIFF* tif = TIFFClientOpenExt("memory", mode, &file, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                                UnmapProc, options.get());
  if (!tif) throw ImageError("TIFF: " + (file.error.empty() ? std::string("cannot open") : file.error));
  return std::unique_ptr<TIFF, TiffCloser>(tif);
}

// Prefers libtiff's own message and uses what only when none was recorded.
[[noreturn]] void Fail(const MemoryFile& file, const char* what) {
  throw ImageError(std::string("TIFF: ") + (file.error.empty() ? what : file.error));
}

}  // namespace

std::string EncodeTiff(const Bitmap& bitmap) {
  if (bitmap.Empty()) throw ImageError("TIFF: cannot encode an empty image");
  MemoryFile file;
  {
    // Lives in an inner block so that the handle is closed, and its last writes have reached
    // file.data, before the string is moved out.
    auto tif = Open(file, "w");
    TIFF* t = tif.get();
    const PixelFormat format = bitmap.Format();
    const int w = bitmap.Width(), h = bitmap.Height();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 96.0f);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 96.0f);
    std::vector<uint16_t> red, green, blue;
    int samples = 3;
    switch (format) {
      case PixelFormat::Mono1:
      case PixelFormat::Indexed8: {
        const int bits = format == PixelFormat::Mono1 ? 1 : 8;
        samples = 1;
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
        // The colour map has a fixed length, 2 or 256 entries for each channel; those the palette
        // lacks stay black.
        const size_t n = size_t(1) << bits;
        red.resize(n), green.resize(n), blue.resize(n);
        const auto& pal = bitmap.Palette();
        for (size_t i = 0; i < n && i < pal.size(); ++i) {
          // TIFF colour maps hold 16-bit values. Multiplying by 257 covers the full range exactly:
          // 255 becomes 65535 and 128 becomes 32896.
          red[i] = uint16_t(RedOf(pal[i]) * 257), green[i] = uint16_t(GreenOf(pal[i]) * 257);
          blue[i] = uint16_t(BlueOf(pal[i]) * 257);
        }
        TIFFSetField(t, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
        break;
      }
      case PixelFormat::Bgr24:
      case PixelFormat::Argb32: {
        samples = format == PixelFormat::Argb32 ? 4 : 3;
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        if (samples == 4) {
          // Declares the alpha as not premultiplied, which is also what DecodeTiff looks for when
          // it decides whether to undo libtiff's premultiplying.
          const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
          TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
        }
        break;
      }
    }
    // libtiff works out the strip height from the bytes in a row, so width, bit depth and sample
    // count must be set before this.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    std::vector<uint8_t> row(size_t(w) * size_t(samples) + 4);
    for (int y = 0; y < h; ++y) {
      const uint8_t* s = bitmap.Scanline(y);
      if (samples == 1) {
        // Packed rows are copied as they are, rounded up to whole bytes: 10 pixels at 1 bit take 2
        // bytes.
        std::memcpy(row.data(), s, (size_t(w) * size_t(BitsPerPixel(format)) + 7) / 8);
      } else {
        const int step = samples == 4 ? 4 : 3;
        for (int x = 0; x < w; ++x) {
          const uint8_t* p = s + size_t(x) * size_t(step);
          uint8_t* d = row.data() + size_t(x) * size_t(samples);
          // Bitmap rows are stored blue first and TIFF wants red first. The swap happens in a
          // separate row buffer, so the source bitmap stays untouched.
          d[0] = p[2], d[1] = p[1], d[2] = p[0];
          if (samples == 4) d[3] = p[3];
        }
      }
      if (TIFFWriteScanline(t, row.data(), uint32_t(y), 0) < 0) Fail(file, "write failed");
    }
    if (!TIFFWriteDirectory(t)) Fail(file, "write failed");
  }  // closing flushes the header
  // TIFFClose returns nothing, so a failure while closing shows up only in the recorded error.
  if (!file.error.empty()) throw ImageError("TIFF: " + file.error);
  return std::move(file.data);
}

Bitmap DecodeTiff(std::string_view bytes) {
  if (bytes.empty()) throw ImageError("TIFF file is empty");
  MemoryFile file;
  file.reading = true;
  file.input = bytes;
  // The m turns off memory mapping.
  auto tif = Open(file, "rm");
  TIFF* t = tif.get();
  uint32_t w = 0, h = 0;
  uint16_t extra = 0;
  uint16_t* extraTypes = nullptr;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  // Without the tag, the defaulted lookup reports zero extra samples. The type array belongs to
  // libtiff and is valid only while the handle is open.
  TIFFGetFieldDefaulted(t, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
  const PixelFormat format = extra > 0 ? PixelFormat::Argb32 : PixelFormat::Bgr24;
  CheckImageSize(w, h, PixelFormat::Argb32);  // the raster below is 32-bit either way
  char why[1024] = "";
  if (!TIFFRGBAImageOK(t, why)) throw ImageError(std::string("TIFF: ") + why);
  std::vector<uint32_t> raster(size_t(w) * size_t(h));
  {
    TIFFRGBAImage image;
    // The 0 asks libtiff to carry on past data it cannot decode, so a damaged file may still yield
    // a partial picture.
    if (!TIFFRGBAImageBegin(&image, t, 0, why)) throw ImageError(std::string("TIFF: ") + why);
    // The rows as stored, first row first: the Orientation tag is applied where every picture file's
    // orientation is (LoadImageFile), not here (libtiff would only mirror, never transpose).
    image.orientation = ORIENTATION_TOPLEFT;
    // libtiff's default request is bottom row first; making both orientations equal prevents a
    // flip, so raster[0] is the top-left pixel.
    image.req_orientation = ORIENTATION_TOPLEFT;
    const int read = TIFFRGBAImageGet(&image, raster.data(), w, h);
    // The image struct has no destructor, so it is released before Fail can throw.
    TIFFRGBAImageEnd(&image);
    if (!read) Fail(file, "cannot read image");
  }
  // libtiff hands unassociated alpha back premultiplied; undo that so colours come back as stored.
  const bool unassociated = extra > 0 && extraTypes && extraTypes[0] == EXTRASAMPLE_UNASSALPHA;
  Bitmap out(int(w), int(h), format);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t p = raster[size_t(y) * w + x];
      uint32_t r = TIFFGetR(p), g = TIFFGetG(p), b = TIFFGetB(p);
      const uint32_t a = TIFFGetA(p);
      // Alpha 0 would divide by zero and has no colour to recover; 255 needs no change. A
      // premultiplied 50 at alpha 100 gives (12750 + 50) / 100 = 128.
      if (unassociated && a > 0 && a < 255) {
        r = std::min(255u, (r * 255 + a / 2) / a), g = std::min(255u, (g * 255 + a / 2) / a);
        b = std::min(255u, (b * 255 + a / 2) / a);
      }
      out.SetPixel(int(x), int(y), MakeArgb(uint8_t(a), uint8_t(r), uint8_t(g), uint8_t(b)));
    }
  return out;
}

}  // namespace platform
