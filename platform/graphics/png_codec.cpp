/*
 * Moves pictures between PNG bytes in memory and Bitmap by driving libpng through callbacks. Both
 * directions keep their state in one heap-held job, which libpng gets back as its error and I/O
 * pointer. When reading, the signature is checked, the header picks a pixel format and a set of
 * libpng transformations, and rows are then decoded straight into the bitmap's scanlines. When
 * writing, palette and row pointers are prepared first, and a separate function makes the libpng
 * calls. A libpng failure stores its message in the job and jumps back to the active setjmp, where
 * it becomes an ImageError.
 */
#include "platform/graphics/png_codec.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

#include <png.h>

namespace platform {
namespace {

// libpng reports errors by longjmp to png_jmpbuf. Everything the calling frame owns lives in a heap
// object reached through a pointer fixed before setjmp.
struct PngJob {
  png_structp png = nullptr;
  png_infop info = nullptr;
  // Chooses the destroy call in the destructor, so it has to be set before the write struct is
  // created.
  bool writing = false;
  std::string message;
  // reading
  std::string_view input;
  // Bytes of input already handed to libpng; it stays at or below input.size().
  size_t position = 0;
  // writing
  std::string output;
  Bitmap bitmap;
  // One pointer per row into bitmap when reading, or into the caller's bitmap when writing. The
  // job doesn't own those pixels in the second case.
  std::vector<png_bytep> rows;
  std::vector<uint32_t> palette;
  // writing: prepared before the library runs
  PixelFormat format = PixelFormat::Argb32;
  int width = 0, height = 0;
  // Set when an Argb32 source has no transparency, so it is stored as RGB and the fourth byte of
  // each pixel is skipped.
  bool opaqueArgb = false;
  PngCompression compression = PngCompression::Default;
  std::vector<png_color> plte;
  std::vector<png_byte> trns;

  // Runs on success and on throw alike, and copes with a half-built job: libpng's destroy
  // functions accept a null info pointer.
  ~PngJob() {
    if (writing)
      png_destroy_write_struct(&png, &info);
    else if (png)
      png_destroy_read_struct(&png, &info, nullptr);
  }
};

// Must not return, because libpng expects its error handler to leave by a jump. The text is copied
// first, since the landing point builds its exception from it.
void OnError(png_structp png, png_const_charp message) {
  auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
  job->message = message ? message : "unknown error";
  png_longjmp(png, 1);
}

// Installed so that libpng does not fall back on its default handler, which prints to stderr.
void OnWarning(png_structp, png_const_charp) {}

void ReadData(png_structp png, png_bytep data, size_t length) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  // The subtraction cannot wrap, because position advances only after this check. With 10 bytes
  // left, a request for 12 ends in png_error, which does not return, so memcpy is not reached.
  if (job->input.size() - job->position < length) png_error(png, "file is cut short");
  std::memcpy(data, job->input.data() + job->position, length);
  job->position += length;
}

void WriteData(png_structp png, png_bytep data, size_t length) {
  static_cast<PngJob*>(png_get_io_ptr(png))->output.append(reinterpret_cast<const char*>(data), length);
}

// Output goes to a string, so there is nothing to flush. Passing null instead would make libpng
// use its default, which treats the I/O pointer as a stdio FILE.
void FlushData(png_structp) {}

void CheckSignature(std::string_view bytes) {
  if (bytes.empty()) throw ImageError("PNG file is empty");
  // The length test comes first because png_sig_cmp reads all 8 bytes. Nothing is consumed here;
  // libpng reads the signature again from position 0.
  if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0)
    throw ImageError("PNG: not a PNG file");
}

void StartRead(PngJob* job, std::string_view bytes) {
  job->input = bytes;
  job->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job, OnError, OnWarning);
  if (!job->png) throw ImageError("PNG: out of memory");
  job->info = png_create_info_struct(job->png);
  if (!job->info) throw ImageError("PNG: out of memory");
}

}  // namespace

ImageSize ReadPngSize(std::string_view bytes) {
  CheckSignature(bytes);
  auto holder = std::make_unique<PngJob>();
  PngJob* const job = holder.get();
  StartRead(job, bytes);
  // Reached a second time when OnError jumps. The throw then starts from this C++ frame, not from
  // inside libpng's C code, and the holder frees the structs.
  if (setjmp(png_jmpbuf(job->png))) throw ImageError("PNG: " + job->message);
  png_set_read_fn(job->png, job, ReadData);
  // Stops ahead of the image data, so no pixels are decoded to learn the size.
  png_read_info(job->png, job->info);
  const png_uint_32 w = png_get_image_width(job->png, job->info), h = png_get_image_height(job->png, job->info);
  return ImageSize{int(std::min<png_uint_32>(w, 0x7FFFFFFF)), int(std::min<png_uint_32>(h, 0x7FFFFFFF))};
}

Bitmap DecodePng(std::string_view bytes) {
  CheckSignature(bytes);
  auto holder = std::make_unique<PngJob>();
  PngJob* const job = holder.get();
  StartRead(job, bytes);
  if (setjmp(png_jmpbuf(job->png))) throw ImageError("PNG: " + job->message);
  png_structp png = job->png;
  png_infop info = job->info;
  png_set_read_fn(png, job, ReadData);
  png_read_info(png, info);

  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  const int depth = png_get_bit_depth(png, info);
  const int type = png_get_color_type(png, info);
  const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;

  PixelFormat format;
  // In the job, not in this frame: a longjmp from a later libpng failure skips this frame's destructors.
  std::vector<uint32_t>& palette = job->palette;
  if (type == PNG_COLOR_TYPE_PALETTE) {
    format = depth == 1 ? PixelFormat::Mono1 : PixelFormat::Indexed8;
    png_colorp entries = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &entries, &count);
    png_bytep alpha = nullptr;
    int alphaCount = 0;
    if (hasTrns) png_get_tRNS(png, info, &alpha, &alphaCount, nullptr);
    // A Mono1 palette has just two usable indices, so surplus PLTE entries are dropped.
    const int limit = format == PixelFormat::Mono1 ? 2 : 256;
    for (int i = 0; i < std::min(count, limit); ++i) {
      // tRNS may be shorter than PLTE: with 4 colours and 1 alpha byte, entries 1 to 3 become
      // opaque.
      const uint8_t a = i < alphaCount ? alpha[i] : 255;
      palette.push_back(MakeArgb(a, entries[i].red, entries[i].green, entries[i].blue));
    }
    // Spreads 2-bit and 4-bit indices to one byte each, as Indexed8 needs. 1-bit rows stay packed
    // for Mono1.
    if (depth > 1 && depth < 8) png_set_packing(png);
  } else if (type == PNG_COLOR_TYPE_GRAY && !hasTrns) {
    format = depth == 1 ? PixelFormat::Mono1 : PixelFormat::Indexed8;
    if (format == PixelFormat::Mono1) {
      palette = {0xFF000000u, 0xFFFFFFFFu};
    } else {
      // Expansion also scales the values, so 2-bit greys 0, 1, 2, 3 become 0, 85, 170, 255 and
      // match the 256-step grey palette built below.
      if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
      if (depth == 16) png_set_scale_16(png);
      for (uint32_t i = 0; i < 256; ++i) palette.push_back(MakeArgb(255, uint8_t(i), uint8_t(i), uint8_t(i)));
    }
  } else {
    const bool alpha = (type & PNG_COLOR_MASK_ALPHA) != 0 || hasTrns;
    format = alpha ? PixelFormat::Argb32 : PixelFormat::Bgr24;
    // Turns tRNS into a real alpha channel and widens low-depth grey to 8 bits.
    png_set_expand(png);
    if (depth == 16) png_set_scale_16(png);
    if (!(type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
    png_set_bgr(png);
  }
  png_set_interlace_handling(png);
  // Applies the transformations requested above, so they have to precede it; png_get_rowbytes then
  // reports the converted row length.
  png_read_update_info(png, info);

  // The size is checked before any pixel memory is taken (a header may claim anything).
  CheckImageSize(int64_t(width), int64_t(height), format);
  job->bitmap = Bitmap(int(width), int(height), format);
  if (!palette.empty()) job->bitmap.SetPalette(palette);
  const size_t rowBytes = png_get_rowbytes(png, info);
  // Keeps libpng from writing beyond a scanline if the converted row is longer than the bitmap's.
  if (rowBytes > job->bitmap.Stride()) throw ImageError("PNG: unexpected row size");
  job->rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) job->rows[y] = job->bitmap.Scanline(int(y));
  png_read_image(png, job->rows.data());
  png_read_end(png, nullptr);
  return std::move(job->bitmap);
}

namespace {

// Runs libpng on a prepared job; only the job pointer crosses the setjmp.
void RunEncode(PngJob* const job) {
  if (setjmp(png_jmpbuf(job->png))) throw ImageError("PNG: " + job->message);
  png_structp png = job->png;
  png_infop info = job->info;
  png_set_write_fn(png, job, WriteData, FlushData);
  int type = PNG_COLOR_TYPE_RGB, depth = 8;
  switch (job->format) {
    case PixelFormat::Mono1:
      type = PNG_COLOR_TYPE_PALETTE, depth = 1;
      break;
    case PixelFormat::Indexed8:
      type = PNG_COLOR_TYPE_PALETTE;
      break;
    case PixelFormat::Bgr24:
      type = PNG_COLOR_TYPE_RGB;
      break;
    case PixelFormat::Argb32:
      type = job->opaqueArgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA;
      break;
  }
  // The header goes first: libpng checks the palette against its colour type, and the tRNS entries
  // against the palette.
  png_set_IHDR(png, info, png_uint_32(job->width), png_uint_32(job->height), depth, type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!job->plte.empty()) png_set_PLTE(png, info, job->plte.data(), int(job->plte.size()));
  if (!job->trns.empty()) png_set_tRNS(png, info, job->trns.data(), int(job->trns.size()), nullptr);
  if (job->compression == PngCompression::Fast) {
    // zlib's quick levels (1 to 3) beat its lazy matching (4 and up) on photographic rows, in size as well
    // as time; one fixed filter spares trying all five on every row. Palette rows stay unfiltered.
    png_set_compression_level(png, 2);
    if (type != PNG_COLOR_TYPE_PALETTE) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  }
  png_write_info(png, info);
  // The pixel layout calls follow png_write_info, as libpng requires for the filler, and describe
  // the rows in memory, not the file.
  if (job->format == PixelFormat::Bgr24 || job->format == PixelFormat::Argb32) png_set_bgr(png);
  if (job->opaqueArgb) png_set_filler(png, 0, PNG_FILLER_AFTER);  // drops the alpha byte of each pixel
  png_write_image(png, job->rows.data());
  png_write_end(png, nullptr);
}

}  // namespace

std::string EncodePng(const Bitmap& bitmap, PngCompression compression) {
  if (bitmap.Empty()) throw ImageError("PNG: cannot encode an empty image");
  auto job = std::make_unique<PngJob>();
  job->writing = true;
  job->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, job.get(), OnError, OnWarning);
  if (!job->png) throw ImageError("PNG: out of memory");
  job->info = png_create_info_struct(job->png);
  if (!job->info) throw ImageError("PNG: out of memory");

  const PixelFormat format = bitmap.Format();
  job->format = format;
  job->compression = compression;
  job->width = bitmap.Width();
  job->height = bitmap.Height();
  if (format == PixelFormat::Mono1 || format == PixelFormat::Indexed8) {
    int used = 0;  // highest index in use + 1, so every pixel has an entry
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 0; x < bitmap.Width(); ++x) used = std::max(used, bitmap.GetIndex(x, y) + 1);
    std::vector<uint32_t> pal = bitmap.Palette();
    // Indices beyond the palette get opaque black: if the highest pixel index is 5 and the palette
    // has 3 entries, used is 6 and three are added.
    if (pal.size() < size_t(used)) pal.resize(size_t(used), 0xFF000000u);
    if (pal.empty()) pal.push_back(0xFF000000u);
    int lastTransparent = -1;
    for (size_t i = 0; i < pal.size(); ++i) {
      job->plte.push_back(png_color{RedOf(pal[i]), GreenOf(pal[i]), BlueOf(pal[i])});
      if (AlphaOf(pal[i]) != 255) lastTransparent = int(i);
    }
    // Alpha is written up to the last entry that is not opaque, as readers take the rest for 255.
    // Alphas 255, 0, 255, 255 give the two bytes 255, 0; a fully opaque palette gives none.
    for (int i = 0; i <= lastTransparent; ++i) job->trns.push_back(AlphaOf(pal[size_t(i)]));
  }
  job->opaqueArgb = format == PixelFormat::Argb32 && !bitmap.HasTransparency();
  job->rows.resize(size_t(bitmap.Height()));
  // The cast only satisfies libpng's row type: it copies each row to its own buffer before
  // transforming it, so the source is unchanged.
  for (int y = 0; y < bitmap.Height(); ++y) job->rows[size_t(y)] = const_cast<uint8_t*>(bitmap.Scanline(y));
  RunEncode(job.get());
  return std::move(job->output);
}

}  // namespace platform
