#include "pdf/render/graphics/CairoImage.h"

#include <algorithm>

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
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint8_t* row = bitmap.Scanline(y);
    for (int x = 0; x < bitmap.Width(); ++x) row[size_t(x) * 4 + 3] = 0xFF;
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
