/*
 * Scales and places images along one path: the source is decoded with a hint of the size wanted,
 * drawn on a fresh canvas with the chosen interpolation and handed to SaveGPImage, which picks the
 * encoder. FitSize holds the aspect arithmetic that decides the canvas size for a fitted image.
 * The blank-page test stands apart and only compares decoded pixels. No state is kept between
 * calls.
 */
#include "model/GDIUtils.h"

#include <algorithm>
#include <stdexcept>

#include "platform/files.h"
#include "platform/graphics/draw.h"
#include "platform/graphics/image_file.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/ui_services.h"

using platform::Bitmap;
using platform::ImageSize;
using platform::PixelFormat;

namespace {

// Only mode 2 selects bicubic; 0, 1 and unlisted values all get bilinear.
platform::Interpolation ModeOf(int interpolation) {
  return interpolation == 2 ? platform::Interpolation::Bicubic : platform::Interpolation::Bilinear;
}

// Failures of the scaling routines reach the caller as a plain exception with the original message.
template <typename Body>
void Guarded(Body body) {
  try {
    body();
  } catch (const std::exception& e) {
    // A new exception is built from the text alone, so callers cannot tell failures apart by type.
    throw std::runtime_error(e.what());
  }
}

Bitmap NewCanvas(int w, int h) { return Bitmap(w, h, PixelFormat::Argb32); }  // transparent black

}  // namespace

// The ratios are taken in double, since integer division would make 4:3 and 1:1 equal. H and h are
// divisors, so FitSize rules out 0 before it asks.
bool IsImageWiderThanBox(int w, int h, int W, int H) { return double(W) / double(H) < double(w) / double(h); }

// Example: 400 x 300 is wider than a 200 x 200 box, so the width binds and the height becomes 300
// * 200 / 400 = 150; 300 x 400 gives 150 x 200.
ImageSize FitSize(int w, int h, int W, int H) {
  if (w <= 0 || h <= 0) return {};
  auto byWidth = [&] { return ImageSize{W, int(platform::Round(double(h) * W / w))}; };
  auto byHeight = [&] { return ImageSize{int(platform::Round(double(w) * H / h)), H}; };
  if (W <= 0 && H <= 0) return {w, h};
  if (H <= 0) return byWidth();
  if (W <= 0) return byHeight();
  return IsImageWiderThanBox(w, h, W, H) ? byWidth() : byHeight();
}

void SaveGPImage(const Bitmap& bitmap, const std::string& file, platform::PngCompression png) {
  // The format is settled first, so an unknown extension throws before anything is encoded or
  // written.
  const std::string ext = platform::AsciiLowerCase(platform::ExtractFileExt(file));
  platform::ImageFormat format;
  if (ext == ".png")
    format = platform::ImageFormat::Png;
  else if (ext == ".jpg" || ext == ".jpeg")
    format = platform::ImageFormat::Jpeg;
  else if (ext == ".gif")
    format = platform::ImageFormat::Gif;
  else if (ext == ".bmp")
    format = platform::ImageFormat::Bmp;
  else if (ext == ".tif")
    format = platform::ImageFormat::Tiff;
  else
    throw std::runtime_error("No image encoder for the extension \"" + ext + "\": " + file);
  // PNG goes its own way because it alone takes the caller's compression setting.
  if (format == platform::ImageFormat::Png)
    platform::WriteFileBytes(platform::ToNativePath(file), platform::EncodePng(bitmap, png));
  else
    platform::SaveImageFile(bitmap, platform::ToNativePath(file), format, 75);
}

void ResizeImage(const std::string& source, const std::string& target, int maxW, int maxH, int interpolation) {
  Guarded([&] {
    ImageSize size;
    // The target size follows from the full image size; a JPEG may then decode at a smaller scale.
    auto hint = [&](ImageSize full) {
      size = (maxW > 0 || maxH > 0) ? FitSize(full.width, full.height, maxW, maxH) : full;
      return size;
    };
    // Loading calls hint, which sets size as a side effect. The canvas is made from size and not
    // from the image, whose decoded size may differ.
    const Bitmap image = platform::LoadImageFile(platform::ToNativePath(source), hint);
    // Size is still 0 x 0 if the loader did not call hint; the decoded size then stands in for the
    // full one.
    if (size.width == 0 && size.height == 0) hint(ImageSize{image.Width(), image.Height()});
    Bitmap canvas = NewCanvas(size.width, size.height);
    platform::DrawImage(canvas, image, {0, 0, size.width, size.height}, ModeOf(interpolation));
    SaveGPImage(canvas, target);
  });
}

void StretchImage(const std::string& source, const std::string& target, int w, int h, int interpolation) {
  Guarded([&] {
    const Bitmap image = platform::LoadImageFile(platform::ToNativePath(source), [&](ImageSize) {
      return ImageSize{w, h};
    });
    Bitmap canvas = NewCanvas(w, h);
    platform::DrawImage(canvas, image, {0, 0, w, h}, ModeOf(interpolation));
    SaveGPImage(canvas, target);
  });
}

void PlaceImageOnCanvas(const std::string& source, const std::string& target, int x, int y, int w, int h, int canvasW,
                        int canvasH, int interpolation) {
  // Tested ahead of loading, so a missing source ends with a message and an untouched target, not
  // an exception.
  if (!platform::FileExists(platform::ToNativePath(source))) {
    platform::Ui().PostMessage("File do not exist:" + source, "", platform::MessageIcon::None);
    return;
  }
  Guarded([&] {
    const Bitmap image = platform::LoadImageFile(platform::ToNativePath(source), [&](ImageSize) {
      // The hint is kept at 1 x 1 or more, while the drawing below uses w and h as given.
      return ImageSize{std::max(w, 1), std::max(h, 1)};
    });
    Bitmap canvas = NewCanvas(canvasW, canvasH);
    platform::DrawImage(canvas, image, {x, y, w, h}, ModeOf(interpolation));
    SaveGPImage(canvas, target);
  });
}

ImageSize GetImageSize(const std::string& file) { return platform::ReadImageFileSize(platform::ToNativePath(file)); }

bool IsBlankJPEG(const std::string& file) {
  const auto path = platform::ToNativePath(file);
  if (!platform::FileExists(path)) return true;
  const Bitmap image = platform::DecodeJpeg(platform::ReadFileBytes(path, platform::kMaxImageFileBytes));
  // The reference is pixel (1, 1), or the last row/column of an image only one pixel wide or high.
  const uint32_t reference = image.GetPixel(std::min(1, image.Width() - 1), std::min(1, image.Height() - 1));
  // The shorter side bounds the samples, so they stay inside the image; for 800 x 600 it is 600.
  const int m = std::min(image.Width(), image.Height());
  for (int i = 0; i < m; ++i) {
    if (image.GetPixel(i, i) != reference || image.GetPixel(m - 1 - i, m - 1 - i) != reference ||
        image.GetPixel(m / 2, i) != reference)
      return false;
  }
  return true;
}
