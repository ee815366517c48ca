#include "production/PageImages.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "model/GDIUtils.h"
#include "platform/graphics/draw.h"
#include "platform/graphics/image_file.h"
#include "platform/paths.h"

using platform::Bitmap;
using platform::ImageSize;

namespace {

// The source scaled to `size` on an opaque canvas (the pictures saved as JPEG have no transparency).
Bitmap Scaled(const Bitmap& from, ImageSize size) {
  Bitmap canvas(size.width, size.height, platform::PixelFormat::Bgr24);
  platform::DrawImage(canvas, from, {0, 0, size.width, size.height}, platform::Interpolation::Bilinear);
  return canvas;
}

}  // namespace

void MakePageImages(const TPageImageSet& set) {
  // Decoded at full size: the scaled decodes between 1/8 and 1 are far slower than the full one.
  const Bitmap full = platform::LoadImageFile(platform::ToNativePath(set.source));
  const int w = full.Width(), h = full.Height();
  const Bitmap* base = &full;
  Bitmap large, small;
  if (!set.mobile1.empty() && !set.mobile2.empty()) {
    large = Scaled(full, FitSize(w, h, 1600, 1600));
    SaveGPImage(large, set.mobile2);
    small = Scaled(large, FitSize(w, h, 800, 800));
    SaveGPImage(small, set.mobile1);
    base = &small;
  }
  SaveGPImage(Scaled(*base, FitSize(w, h, 200, 200)), set.photoViewThumb);
  if (!set.pageThumb.empty() && set.canvasWidth > 0 && set.canvasHeight > 0) {
    Bitmap canvas(set.canvasWidth, set.canvasHeight, platform::PixelFormat::Argb32);  // transparent
    platform::DrawImage(canvas, *base, {set.x, set.y, set.width, set.height}, platform::Interpolation::Bilinear);
    SaveGPImage(canvas, set.pageThumb);
  }
}

void KeepPageBuffersForReuse() {
#if defined(__GLIBC__)
  // 32 MB is the largest threshold the library accepts: a 200 dpi A3 page bitmap still fits below it.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
#endif
}
