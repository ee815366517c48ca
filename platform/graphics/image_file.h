#pragma once
// Loading and saving images by format. The format of a file to load is found from its first bytes,
// never from its name.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/jpeg_codec.h"

namespace platform {

enum class ImageFormat { Unknown, Jpeg, Png, Bmp, Gif, Tiff };

// Largest image file we read into memory.
inline constexpr uint64_t kMaxImageFileBytes = 256ULL * 1024 * 1024;

ImageFormat DetectImageFormat(std::string_view bytes);
const char* ImageFormatName(ImageFormat format);

// Decodes any supported format, the pixels as stored; `hint` lets JPEG files decode at a reduced scale
// (see ScaleHint). Raises ImageError for empty, unknown, damaged or oversized data.
Bitmap DecodeImage(std::string_view bytes, const ScaleHint& hint = {});
// A picture file's pixels the way up it is to be seen: as DecodeImage, then turned by the orientation
// the file states (image_orientation.h); `hint` is given and answers upright sizes. Data that is not a
// picture file of its own (a PDF's image streams) is decoded as stored, with DecodeImage.
Bitmap DecodeImageUpright(std::string_view bytes, const ScaleHint& hint = {});
// A picture file's pixel size the way up it is to be seen, from the header where the format allows.
ImageSize DecodeImageSize(std::string_view bytes);

// As DecodeImageUpright and DecodeImageSize on a file; a file that cannot be read raises IOError.
Bitmap LoadImageFile(const std::filesystem::path& file, const ScaleHint& hint = {});
ImageSize ReadImageFileSize(const std::filesystem::path& file);

// `jpegQuality` only matters for JPEG.
std::string EncodeImage(const Bitmap& bitmap, ImageFormat format, int jpegQuality = 75);
// Encodes first, then writes the whole file, so a failed encode leaves no file behind.
void SaveImageFile(const Bitmap& bitmap, const std::filesystem::path& file, ImageFormat format, int jpegQuality = 75);

}  // namespace platform
