/*
 * Builds the bytes of an EXIF orientation tag by hand and reads back how ImageMagick turns a
 * picture. The TIFF structure goes into ExifSegment, and JpegWithExif splices that segment into an
 * existing JPEG. AutoOriented gives the expected picture for a file, which WorstLevel can compare
 * with another one, ignoring alpha.
 */
#include "oriented_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "judges.h"

namespace testenv {
namespace {

std::string Order16(uint32_t v, bool big) {
  return big ? std::string{char(v >> 8), char(v)} : std::string{char(v), char(v >> 8)};
}
std::string Order32(uint32_t v, bool big) {
  return big ? Order16(v >> 16, true) + Order16(v & 0xFFFF, true)
             : Order16(v & 0xFFFF, false) + Order16(v >> 16, false);
}

}  // namespace

std::string ExifOrientationTiff(int orientation, bool bigEndian, uint32_t type) {
  const bool big = bigEndian;
  // Offsets count from the structure's first byte, so 8 is the directory right after the header.
  // Both entries hold their values in their own last four bytes.
  std::string tiff = std::string(big ? "MM" : "II") + Order16(42, big) + Order32(8, big) + Order16(2, big);
  tiff += Order16(271, big) + Order16(2, big) + Order32(4, big) + std::string("Cam\0", 4);
  // A 16-bit value fills the first half of the four-byte value field in either byte order, so the
  // zero padding comes after it.
  tiff +=
      Order16(274, big) + Order16(type, big) + Order32(1, big) + Order16(uint32_t(orientation), big) + Order16(0, big);
  return tiff + Order32(0, big);  // no further directory
}

std::string ExifSegment(const std::string& tiff) {
  const std::string payload = std::string("Exif\0\0", 6) + tiff;
  // The length counts its own two bytes but not the marker: a 38-byte structure gives 6 + 38 + 2 =
  // 46, written 00 2E.
  const size_t length = payload.size() + 2;
  return std::string("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + payload;
}

std::string JpegWithExif(const std::string& jpeg, const std::string& tiff) {
  size_t at = 2;
  // Skips the APP0 marker and its length, which includes the length bytes: with 00 10 there, `at`
  // becomes 2 + 2 + 16 = 20.
  if (jpeg.size() > 6 && uint8_t(jpeg[3]) == 0xE0) at += 2 + (size_t(uint8_t(jpeg[4])) << 8 | uint8_t(jpeg[5]));
  return jpeg.substr(0, at) + ExifSegment(tiff) + jpeg.substr(at);
}

platform::Bitmap AutoOriented(const std::filesystem::path& file) {
  // Raw rgb output carries no size, so it is asked for first, with the same turn applied, since a
  // quarter turn swaps width and height.
  const JudgeResult size = RunJudge({"convert", file.string(), "-auto-orient", "-format", "%w %h", "info:"});
  EXPECT_EQ(size.exitCode, 0) << size.Output();
  int width = 0, height = 0;
  std::istringstream(size.out) >> width >> height;
  const JudgeResult pixels = RunJudge({"convert", file.string(), "-auto-orient", "-depth", "8", "rgb:-"});
  EXPECT_EQ(pixels.exitCode, 0) << pixels.Output();
  if (width <= 0 || height <= 0 || pixels.out.size() != size_t(width) * size_t(height) * 3) {
    ADD_FAILURE() << "ImageMagick gave no picture of " << file;
    return {};
  }
  platform::Bitmap shown(width, height, platform::PixelFormat::Bgr24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 3;
      shown.SetPixel(
          x, y,
          platform::MakeArgb(255, uint8_t(pixels.out[at]), uint8_t(pixels.out[at + 1]), uint8_t(pixels.out[at + 2])));
    }
  return shown;
}

int WorstLevel(const platform::Bitmap& a, const platform::Bitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return 255;
  int worst = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const uint32_t p = a.GetPixel(x, y), q = b.GetPixel(x, y);
      worst = std::max({worst, std::abs(platform::RedOf(p) - platform::RedOf(q)),
                        std::abs(platform::GreenOf(p) - platform::GreenOf(q)),
                        std::abs(platform::BlueOf(p) - platform::BlueOf(q))});
    }
  return worst;
}

}  // namespace testenv
