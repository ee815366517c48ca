/*
 * Picks a codec from the leading bytes of the data and adds orientation handling and file access
 * around it. Loading a file runs from reading its bytes through DecodeImageUpright to DecodeImage,
 * which calls the codec or, for an unrecognised signature, asks the registered formats.
 * DecodeImage itself ignores orientation; its callers here apply it. The functions that load from
 * a path append that path to ImageError messages.
 */
#include "platform/graphics/image_file.h"

#include "platform/files.h"
#include "platform/graphics/bmp_codec.h"
#include "platform/graphics/gif_codec.h"
#include "platform/graphics/image_formats.h"
#include "platform/graphics/image_orientation.h"
#include "platform/graphics/png_codec.h"
#include "platform/graphics/tiff_codec.h"

namespace platform {

ImageFormat DetectImageFormat(std::string_view b) {
  auto starts = [&](std::string_view sig) { return b.size() >= sig.size() && b.substr(0, sig.size()) == sig; };
  if (starts("\xFF\xD8\xFF")) return ImageFormat::Jpeg;
  if (starts("\x89PNG\r\n\x1A\n")) return ImageFormat::Png;
  if (starts("GIF87a") || starts("GIF89a")) return ImageFormat::Gif;
  if (starts("BM")) return ImageFormat::Bmp;
  // These signatures contain a zero byte, so the length is given explicitly. Built from the plain
  // literal, the view would end at that byte and "MM" alone would pass as TIFF.
  if (starts(std::string_view("II*\0", 4)) || starts(std::string_view("MM\0*", 4))) return ImageFormat::Tiff;
  return ImageFormat::Unknown;
}

const char* ImageFormatName(ImageFormat format) {
  switch (format) {
    case ImageFormat::Jpeg:
      return "JPEG";
    case ImageFormat::Png:
      return "PNG";
    case ImageFormat::Bmp:
      return "BMP";
    case ImageFormat::Gif:
      return "GIF";
    case ImageFormat::Tiff:
      return "TIFF";
    case ImageFormat::Unknown:
      break;
  }
  return "unknown";
}

namespace {
// Being noreturn, this lets DecodeImage end in a call to it without a return value.
[[noreturn]] void Unknown(std::string_view bytes) {
  if (bytes.empty()) throw ImageError("Image file is empty");
  throw ImageError("Unknown image format");
}
}  // namespace

Bitmap DecodeImage(std::string_view bytes, const ScaleHint& hint) {
  switch (DetectImageFormat(bytes)) {
    case ImageFormat::Jpeg:
      return DecodeJpeg(bytes, hint);
    case ImageFormat::Png:
      return DecodePng(bytes);
    case ImageFormat::Bmp:
      return DecodeBmp(bytes);
    case ImageFormat::Gif:
      return DecodeGif(bytes);
    case ImageFormat::Tiff:
      return DecodeTiff(bytes);
    case ImageFormat::Unknown:
      break;
  }
  RegisteredImageFormat registered;
  // Registered formats are asked last, so they cannot take over data that a built-in signature
  // matches.
  if (FindRegisteredImageFormat(bytes, registered)) return registered.decode(bytes);
  Unknown(bytes);
}

Bitmap DecodeImageUpright(std::string_view bytes, const ScaleHint& hint) {
  const int orientation = ImageFileOrientation(bytes);
  // When the sides are not swapped, stored and upright sizes agree and the hint can be passed on
  // unchanged. An empty hint must not be wrapped either: the wrapper would count as set and then
  // call an empty function.
  if (!SwapsSides(orientation) || !hint) return Oriented(DecodeImage(bytes, hint), orientation);
  // The codec works in stored sizes and the caller's hint in upright ones, so the size is turned
  // on the way in and the answer turned back. For 4000 x 3000 stored on its side, the hint sees
  // 3000 x 4000; its answer 1500 x 2000 reaches the codec as 2000 x 1500.
  const ScaleHint stored = [&](ImageSize full) {
    return OrientedSize(hint(OrientedSize(full, orientation)), orientation);
  };
  return Oriented(DecodeImage(bytes, stored), orientation);
}

ImageSize DecodeImageSize(std::string_view bytes) {
  switch (DetectImageFormat(bytes)) {
    case ImageFormat::Jpeg:
      return OrientedSize(ReadJpegSize(bytes), ImageFileOrientation(bytes));
    case ImageFormat::Png:
      return ReadPngSize(bytes);
    default:
      break;
  }
  // Other formats, registered ones included, are decoded in full just to learn their size, so this
  // can cost as much as loading the picture.
  const Bitmap bitmap = DecodeImage(bytes);
  return OrientedSize(ImageSize{bitmap.Width(), bitmap.Height()}, ImageFileOrientation(bytes));
}

Bitmap LoadImageFile(const std::filesystem::path& file, const ScaleHint& hint) {
  // The read stays outside the try block, so its errors pass through unchanged and only decoding
  // errors get the path added.
  const std::string bytes = ReadFileBytes(file, kMaxImageFileBytes);
  try {
    return DecodeImageUpright(bytes, hint);
  } catch (const ImageError& e) {
    throw ImageError(std::string(e.what()) + ": " + file.string());
  }
}

ImageSize ReadImageFileSize(const std::filesystem::path& file) {
  const std::string bytes = ReadFileBytes(file, kMaxImageFileBytes);
  try {
    return DecodeImageSize(bytes);
  } catch (const ImageError& e) {
    throw ImageError(std::string(e.what()) + ": " + file.string());
  }
}

std::string EncodeImage(const Bitmap& bitmap, ImageFormat format, int jpegQuality) {
  switch (format) {
    case ImageFormat::Jpeg:
      return EncodeJpeg(bitmap, jpegQuality);
    case ImageFormat::Png:
      return EncodePng(bitmap);
    case ImageFormat::Bmp:
      return EncodeBmp(bitmap);
    case ImageFormat::Gif:
      return EncodeGif(bitmap);
    case ImageFormat::Tiff:
      return EncodeTiff(bitmap);
    case ImageFormat::Unknown:
      break;
  }
  // Registered formats are consulted for decoding only, so Unknown always ends here.
  throw ImageError("No encoder for this image format");
}

void SaveImageFile(const Bitmap& bitmap, const std::filesystem::path& file, ImageFormat format, int jpegQuality) {
  WriteFileBytes(file, EncodeImage(bitmap, format, jpegQuality));
}

}  // namespace platform
