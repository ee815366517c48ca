#include "pdf/render/graphics/CairoImage.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace {

CairoSurface MakeSurface(cairo_format_t format, int width, int height) {
  CairoSurface surface(cairo_image_surface_create(format, width, height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  return surface;
}

uint32_t* SurfaceRow(cairo_surface_t* surface, int y) {
  return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface) +
                                     size_t(y) * size_t(cairo_image_surface_get_stride(surface)));
}

bool Keyed(uint32_t argb, const ColorKey& key) {
  using namespace platform;
  return RedOf(argb) >= RedOf(key.low) && RedOf(argb) <= RedOf(key.high) && GreenOf(argb) >= GreenOf(key.low) &&
         GreenOf(argb) <= GreenOf(key.high) && BlueOf(argb) >= BlueOf(key.low) && BlueOf(argb) <= BlueOf(key.high);
}

uint32_t Premultiplied(uint32_t argb) {
  using namespace platform;
  const uint32_t a = AlphaOf(argb);
  if (a == 255) return argb;
  if (a == 0) return 0;
  auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
  return (a << 24) | (mul(RedOf(argb)) << 16) | (mul(GreenOf(argb)) << 8) | mul(BlueOf(argb));
}

}  // namespace

CairoSurface PageSurfaceFromBitmap(const platform::Bitmap& bitmap) {
  CairoSurface surface = MakeSurface(CAIRO_FORMAT_RGB24, bitmap.Width(), bitmap.Height());
  if (!surface) return nullptr;
  cairo_surface_flush(surface.get());
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint32_t* out = SurfaceRow(surface.get(), y);
    if (bitmap.Format() == platform::PixelFormat::Bgr24) {
      const uint8_t* in = bitmap.Scanline(y);
      for (int x = 0; x < bitmap.Width(); ++x, in += 3)
        out[x] = 0xFF000000u | (uint32_t(in[2]) << 16) | (uint32_t(in[1]) << 8) | in[0];
    } else {
      for (int x = 0; x < bitmap.Width(); ++x) out[x] = 0xFF000000u | (bitmap.GetPixel(x, y) & 0xFFFFFFu);
    }
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

CairoSurface PageSurfaceOnBitmap(platform::Bitmap& bitmap) {
  if (bitmap.Format() != platform::PixelFormat::Argb32 || bitmap.Empty()) return nullptr;
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, bitmap.Width());
  if (stride < 0 || size_t(stride) != bitmap.Stride()) return nullptr;
  CairoSurface surface(
      cairo_image_surface_create_for_data(bitmap.Data(), CAIRO_FORMAT_RGB24, bitmap.Width(), bitmap.Height(), stride));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  return surface;
}

void SetOpaque(platform::Bitmap& bitmap) {
  if (bitmap.Format() != platform::PixelFormat::Argb32) return;
  // Whole pixels at a time (native order: alpha is the top byte), which the compiler does many at once.
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint8_t* row = bitmap.Scanline(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      uint32_t pixel;
      std::memcpy(&pixel, row + size_t(x) * 4, 4);
      pixel |= 0xFF000000u;
      std::memcpy(row + size_t(x) * 4, &pixel, 4);
    }
  }
}

void CopySurfaceToBitmap(cairo_surface_t* surface, platform::Bitmap& bitmap) {
  cairo_surface_flush(surface);
  const int width = std::min(bitmap.Width(), cairo_image_surface_get_width(surface));
  const int height = std::min(bitmap.Height(), cairo_image_surface_get_height(surface));
  for (int y = 0; y < height; ++y) {
    const uint32_t* in = SurfaceRow(surface, y);
    switch (bitmap.Format()) {
      case platform::PixelFormat::Bgr24: {
        uint8_t* out = bitmap.Scanline(y);
        for (int x = 0; x < width; ++x, out += 3) {
          out[0] = uint8_t(in[x]);
          out[1] = uint8_t(in[x] >> 8);
          out[2] = uint8_t(in[x] >> 16);
        }
        break;
      }
      case platform::PixelFormat::Argb32: {
        auto* out = reinterpret_cast<uint32_t*>(bitmap.Scanline(y));
        for (int x = 0; x < width; ++x) out[x] = 0xFF000000u | in[x];
        break;
      }
      default:
        for (int x = 0; x < width; ++x) bitmap.SetPixel(x, y, 0xFF000000u | in[x]);
        break;
    }
  }
}

CairoSurface PictureSurface(const platform::Bitmap& picture, const std::optional<ColorKey>& key) {
  CairoSurface surface = MakeSurface(CAIRO_FORMAT_ARGB32, picture.Width(), picture.Height());
  if (!surface) return nullptr;
  cairo_surface_flush(surface.get());
  for (int y = 0; y < picture.Height(); ++y) {
    uint32_t* out = SurfaceRow(surface.get(), y);
    for (int x = 0; x < picture.Width(); ++x) {
      const uint32_t argb = picture.GetPixel(x, y);
      out[x] = key && Keyed(argb, *key) ? 0 : Premultiplied(argb);
    }
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

CairoSurface MaskedPictureSurface(const platform::Bitmap& picture, const platform::Bitmap& mask, bool invertMask) {
  if (picture.Width() != mask.Width() || picture.Height() != mask.Height()) return nullptr;
  const platform::Bitmap colours = picture.Format() == platform::PixelFormat::Bgr24
                                       ? platform::Bitmap()
                                       : picture.ConvertTo(platform::PixelFormat::Bgr24);
  const platform::Bitmap alphas =
      mask.Format() == platform::PixelFormat::Bgr24 ? platform::Bitmap() : mask.ConvertTo(platform::PixelFormat::Bgr24);
  const platform::Bitmap& c = colours.Empty() ? picture : colours;
  const platform::Bitmap& a = alphas.Empty() ? mask : alphas;
  CairoSurface surface = MakeSurface(CAIRO_FORMAT_ARGB32, picture.Width(), picture.Height());
  if (!surface) return nullptr;
  cairo_surface_flush(surface.get());
  for (int y = 0; y < picture.Height(); ++y) {
    uint32_t* out = SurfaceRow(surface.get(), y);
    const uint8_t* px = c.Scanline(y);
    const uint8_t* m = a.Scanline(y);
    for (int x = 0; x < picture.Width(); ++x, px += 3, m += 3) {
      const uint32_t alpha = invertMask ? 255u - m[0] : m[0];
      out[x] = Premultiplied((alpha << 24) | (uint32_t(px[2]) << 16) | (uint32_t(px[1]) << 8) | px[0]);
    }
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

CairoSurface ShrunkSurface(cairo_surface_t* source, int fx, int fy) {
  if (!source || fx < 1 || fy < 1 || cairo_surface_get_type(source) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
  const cairo_format_t format = cairo_image_surface_get_format(source);
  const bool colour = format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24;
  if (!colour && format != CAIRO_FORMAT_A8 && format != CAIRO_FORMAT_A1) return nullptr;
  const int width = cairo_image_surface_get_width(source), height = cairo_image_surface_get_height(source);
  if (width <= 0 || height <= 0) return nullptr;
  const int rw = (width + fx - 1) / fx, rh = (height + fy - 1) / fy;
  CairoSurface out = MakeSurface(colour ? format : CAIRO_FORMAT_A8, rw, rh);
  if (!out) return nullptr;
  cairo_surface_flush(source);
  cairo_surface_flush(out.get());
  const unsigned char* from = cairo_image_surface_get_data(source);
  const size_t fromStride = size_t(cairo_image_surface_get_stride(source));
  unsigned char* to = cairo_image_surface_get_data(out.get());
  const size_t toStride = size_t(cairo_image_surface_get_stride(out.get()));
  const int channels = colour ? 4 : 1;
  // One value of a pixel: a byte of a 32-bit word (premultiplied, so a plain mean is right), a coverage
  // byte, or a bit as 0 or 255 (Cairo's A1 keeps the first pixel in a word's lowest bit on a
  // little-endian machine, its highest on a big-endian one).
  auto value = [&](const unsigned char* row, int x, int c) -> uint32_t {
    if (colour) return (reinterpret_cast<const uint32_t*>(row)[x] >> (8 * c)) & 255;
    if (format == CAIRO_FORMAT_A8) return row[x];
    const uint32_t word = reinterpret_cast<const uint32_t*>(row)[x / 32];
    const int bit = std::endian::native == std::endian::little ? x % 32 : 31 - x % 32;
    return (word >> bit) & 1 ? 255 : 0;
  };
  std::vector<uint32_t> sums(size_t(rw) * size_t(channels));
  for (int ry = 0; ry < rh; ++ry) {
    std::fill(sums.begin(), sums.end(), 0);
    const int y0 = ry * fy, y1 = std::min(height, y0 + fy);
    for (int y = y0; y < y1; ++y) {
      const unsigned char* row = from + size_t(y) * fromStride;
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < channels; ++c) sums[size_t(x / fx) * size_t(channels) + size_t(c)] += value(row, x, c);
    }
    unsigned char* target = to + size_t(ry) * toStride;
    for (int rx = 0; rx < rw; ++rx) {
      const uint32_t count = uint32_t(y1 - y0) * uint32_t(std::min(width, (rx + 1) * fx) - rx * fx);
      if (colour) {
        uint32_t pixel = 0;
        for (int c = 0; c < 4; ++c) pixel |= ((sums[size_t(rx) * 4 + size_t(c)] + count / 2) / count) << (8 * c);
        reinterpret_cast<uint32_t*>(target)[rx] = pixel;
      } else {
        target[rx] = uint8_t((sums[size_t(rx)] + count / 2) / count);
      }
    }
  }
  cairo_surface_mark_dirty(out.get());
  return out;
}
