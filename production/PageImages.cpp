#include "production/PageImages.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "model/GDIUtils.h"
#include "platform/files.h"
#include "platform/graphics/draw.h"
#include "platform/graphics/image_file.h"
#include "platform/graphics/jpeg_codec.h"
#include "production/PageScaler.h"

using platform::Bitmap;
using platform::ImageSize;

TPagePictures MakePagePictures(const std::string& nativeJpeg, const TPageImageFiles& files) {
  const std::string bytes = platform::ReadFileBytes(nativeJpeg, platform::kMaxImageFileBytes);
  // Decoded at full size: the reduced-scale decodes between 1/8 and 1 are far slower than the full one.
  const Bitmap full = platform::DecodeJpeg(bytes);
  const int w = full.Width(), h = full.Height();
  TPagePictures pictures;
  pictures.size = {w, h};

  const Bitmap* base = &full;
  Bitmap large, small;
  if (!files.mobile1.empty() && !files.mobile2.empty()) {
    const ImageSize s2 = FitSize(w, h, 1600, 1600), s1 = FitSize(w, h, 800, 800);
    large = ScalePageImage(full, s2.width, s2.height);
    SaveGPImage(large, files.mobile2);
    small = ScalePageImage(large, s1.width, s1.height);
    SaveGPImage(small, files.mobile1);
    base = &small;
  }
  const ImageSize view = FitSize(w, h, 200, 200);
  SaveGPImage(ScalePageImage(*base, view.width, view.height), files.photoViewThumb);
  if (files.thumbBox.width > 0 && files.thumbBox.height > 0) {
    const ImageSize box = FitSize(w, h, files.thumbBox.width, files.thumbBox.height);
    if (box.width > 0 && box.height > 0) pictures.thumbSource = ScalePageImage(*base, box.width, box.height);
  }
  return pictures;
}

void MakePageThumbnail(const Bitmap& thumbSource, const std::string& file, int x, int y, int width, int height,
                       int canvasWidth, int canvasHeight) {
  Bitmap canvas(canvasWidth, canvasHeight, platform::PixelFormat::Argb32);  // transparent
  if (!thumbSource.Empty())
    platform::DrawImage(canvas, thumbSource, {x, y, width, height}, platform::Interpolation::Bilinear);
  SaveGPImage(canvas, file);
}

void KeepPageBuffersForReuse() {
#if defined(__GLIBC__)
  // 32 MB is the largest threshold the library accepts: a 200 dpi A3 page bitmap still fits below it.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
#endif
}
