#include "production/PageImages.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstring>
#include <vector>

#include "model/GDIUtils.h"
#include "platform/files.h"
#include "platform/graphics/draw.h"
#include "platform/graphics/image_file.h"
#include "platform/graphics/jpeg_codec.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "production/PageScaler.h"

using platform::Bitmap;
using platform::ImageSize;

namespace {

// The quality SaveGPImage writes JPEG files at.
constexpr int kPictureQuality = 75;

// The largest picture made of a page of the given size.
ImageSize LargestPicture(ImageSize page, const TPageImageFiles& files) {
  ImageSize largest = FitSize(page.width, page.height, 200, 200);
  auto take = [&largest](ImageSize s) {
    largest.width = std::max(largest.width, s.width);
    largest.height = std::max(largest.height, s.height);
  };
  if (!files.mobile1.empty() && !files.mobile2.empty()) take(FitSize(page.width, page.height, 1600, 1600));
  if (files.thumbBox.width > 0 && files.thumbBox.height > 0)
    take(FitSize(page.width, page.height, files.thumbBox.width, files.thumbBox.height));
  return largest;
}

// The size to decode a page JPEG at: the smallest of 1/8, 1/4 and 1/2 that covers every picture, else
// the full size. These three scales cost less than the full decode; the others cost more.
ImageSize DecodeSize(ImageSize full, const TPageImageFiles& files) {
  const ImageSize need = LargestPicture(full, files);
  for (int eighths : {1, 2, 4}) {
    const ImageSize scaled{(full.width * eighths + 7) / 8, (full.height * eighths + 7) / 8};
    if (scaled.width >= need.width && scaled.height >= need.height) return scaled;
  }
  return full;
}

// The large images of a page are made again for every page, mostly of one size: each thread keeps
// them, so a run neither allocates nor clears (nor has the system fault in) their memory again. The
// threads that make them (the import's) end with the import, and the memory with them.
thread_local Bitmap decodedPage, largePicture;
thread_local platform::YCbCrImage largePlanes, mediumPlanes, smallPlanes;
thread_local TPlaneBandScaler largeScaler;
thread_local platform::JpegPlanesWriter largeWriter;

// The large picture's planes scaled from the page's while it is decoded, and encoded band by band as
// they are made: neither the page's planes nor the large picture's leave the cache in between.
class LargePictureSink : public platform::JpegPlaneSink {
 public:
  explicit LargePictureSink(bool encode) : encode_(encode) {}
  void Begin(ImageSize size, int chromaX, int chromaY, bool grey) override {
    largeScaler.Begin(size, chromaX, chromaY, grey);
  }
  uint8_t* RowFor(int plane, int row) override { return largeScaler.RowFor(plane, row); }
  void Decoded(int lumaRows, int chromaRows) override {
    largeScaler.Decoded(lumaRows, chromaRows);
    // An image the scaler keeps whole has no rows made before its end (see PicturesFromPlanes).
    if (encode_ && largeScaler.LumaRowsMade() > 0)
      largeWriter.Write(largePlanes, largeScaler.LumaRowsMade(), largeScaler.ChromaRowsMade());
  }

 private:
  bool encode_;
};

bool IsJpegName(const std::string& file) {
  const std::string ext = platform::AsciiLowerCase(platform::ExtractFileExt(file));
  return ext == ".jpg" || ext == ".jpeg";
}

// Writes planes as SaveGPImage writes the image they hold: as they stand into a JPEG file, through a
// colour image into any other.
void SavePlanes(platform::YCbCrImage& planes, const std::string& file) {
  if (IsJpegName(file))
    platform::WriteFileBytes(platform::ToNativePath(file), platform::EncodeJpegPlanes(planes, kPictureQuality));
  else
    SaveGPImage(platform::YCbCrToBgr(planes), file);
}

// The pictures of a page whose JPEG holds its planes plainly (see platform::DecodeJpegPlaneBands), made
// plane by plane from the large mobile picture's planes, `largePlanes`, scaled from the page's as they
// were decoded: the large pictures are scaled and encoded without ever becoming colour images, the small
// ones become colour images only at their own size.
TPagePictures PicturesFromPlanes(ImageSize size, const TPageImageFiles& files, bool largeEncoded) {
  TPagePictures pictures;
  pictures.size = size;
  const ImageSize s1 = FitSize(size.width, size.height, 800, 800);
  if (largeEncoded)
    platform::WriteFileBytes(platform::ToNativePath(files.mobile2), largeWriter.Finish(largePlanes));
  else
    SavePlanes(largePlanes, files.mobile2);
  ScalePagePlanesInto(largePlanes, s1.width, s1.height, mediumPlanes);
  SavePlanes(mediumPlanes, files.mobile1);
  // The small ones are made with full colour planes and become colour images at their own size. They
  // come from the medium planes when those cover them: a picture at most a quarter of the medium one's
  // width takes means over many colour samples either way, and the medium planes are already made.
  const ImageSize view = FitSize(size.width, size.height, 200, 200);
  ImageSize box;
  if (files.thumbBox.width > 0 && files.thumbBox.height > 0)
    box = FitSize(size.width, size.height, files.thumbBox.width, files.thumbBox.height);
  const bool mediumCovers =
      s1.width >= 2 * std::max(view.width, box.width) && s1.height >= 2 * std::max(view.height, box.height);
  const platform::YCbCrImage& from = mediumCovers ? mediumPlanes : largePlanes;
  ScalePagePlanesInto(from, view.width, view.height, smallPlanes, 1);
  SaveGPImage(platform::YCbCrToBgr(smallPlanes), files.photoViewThumb);
  if (box.width > 0 && box.height > 0) {
    ScalePagePlanesInto(from, box.width, box.height, smallPlanes, 1);
    pictures.thumbSource = platform::YCbCrToBgr(smallPlanes);
  }
  return pictures;
}

}  // namespace

TPagePictures MakePagePictures(const std::string& nativeJpeg, const TPageImageFiles& files) {
  const std::string bytes = platform::ReadFileBytes(nativeJpeg, platform::kMaxImageFileBytes);
  // Planes pay when the large mobile pictures are made from the full-size page; a page decoded at a
  // reduced scale, or a file kept in another way, takes the colour image.
  if (!files.mobile1.empty() && !files.mobile2.empty()) {
    const ImageSize full = platform::ReadJpegSize(bytes);
    if (DecodeSize(full, files) == full) {
      const ImageSize s2 = FitSize(full.width, full.height, 1600, 1600);
      largeScaler.Start(s2.width, s2.height, largePlanes);
      const bool encode = IsJpegName(files.mobile2);
      if (encode) largeWriter.Start(kPictureQuality);
      LargePictureSink sink(encode);
      if (platform::DecodeJpegPlaneBands(bytes, sink)) {
        largeScaler.Finish();
        return PicturesFromPlanes(full, files, encode);
      }
    }
  }
  ImageSize page;
  Bitmap& decoded = decodedPage;
  platform::DecodeJpegInto(
      bytes, decoded,
      [&](ImageSize full) {
        page = full;
        return DecodeSize(full, files);
      },
      platform::JpegUpsampling::Plain);
  if (page.width <= 0 || page.height <= 0) page = {decoded.Width(), decoded.Height()};
  return MakePagePictures(decoded, page, files);
}

TPagePictures MakePagePictures(const Bitmap& image, const TPageImageFiles& files) {
  return MakePagePictures(image, {image.Width(), image.Height()}, files);
}

TPagePictures MakePagePictures(const Bitmap& image, ImageSize page, const TPageImageFiles& files) {
  const int w = page.width, h = page.height;
  TPagePictures pictures;
  pictures.size = page;

  // Each picture is scaled from the smallest one made before it that is still larger.
  const Bitmap* base = &image;
  Bitmap small;
  if (!files.mobile1.empty() && !files.mobile2.empty()) {
    const ImageSize s2 = FitSize(w, h, 1600, 1600), s1 = FitSize(w, h, 800, 800);
    Bitmap& large = largePicture;
    ScalePageImageInto(image, s2.width, s2.height, large);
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

namespace {

// The image itself when it is Bgr24, else a converted copy kept in `converted`.
const Bitmap& AsBgr24(const Bitmap& image, Bitmap& converted) {
  if (image.Format() == platform::PixelFormat::Bgr24) return image;
  converted = image.ConvertTo(platform::PixelFormat::Bgr24);
  return converted;
}

}  // namespace

Bitmap TopLeftPart(const Bitmap& image, int width, int height) {
  Bitmap converted;
  const Bitmap& source = AsBgr24(image, converted);
  width = std::clamp(width, 0, source.Width());
  height = std::clamp(height, 0, source.Height());
  Bitmap part(width, height, platform::PixelFormat::Bgr24);
  for (int y = 0; y < height; ++y) std::memcpy(part.Scanline(y), source.Scanline(y), size_t(width) * 3);
  return part;
}

bool IsSingleColour(const Bitmap& image) {
  if (image.Empty()) return true;
  Bitmap converted;
  const Bitmap& source = AsBgr24(image, converted);
  // One row of the first colour, compared with every row at memory speed.
  const size_t row = size_t(source.Width()) * 3;
  std::vector<uint8_t> first(row);
  for (size_t i = 0; i < row; i += 3) std::memcpy(first.data() + i, source.Scanline(0), 3);
  for (int y = 0; y < source.Height(); ++y)
    if (std::memcmp(source.Scanline(y), first.data(), row) != 0) return false;
  return true;
}

void MakePageThumbnail(const Bitmap& thumbSource, const std::string& file, int x, int y, int width, int height,
                       int canvasWidth, int canvasHeight) {
  Bitmap canvas(canvasWidth, canvasHeight, platform::PixelFormat::Argb32);  // transparent
  if (!thumbSource.Empty())
    platform::DrawImage(canvas, thumbSource, {x, y, width, height}, platform::Interpolation::Bilinear);
  // One thumbnail for every page of an import: the quick compression keeps the file as small and
  // takes a fraction of the time.
  SaveGPImage(canvas, file, platform::PngCompression::Fast);
}

void KeepPageBuffersForReuse() {
#if defined(__GLIBC__)
  // 32 MB is the largest threshold the library accepts: a 200 dpi A3 page bitmap still fits below it.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
#endif
}
