// Picture files that say how their pixels are to be turned (the EXIF Orientation of a JPEG file, the
// Orientation tag of a TIFF file) load the way up ImageMagick's -auto-orient shows them, and report
// that size; the pixels as stored stay available for data that is not a picture file of its own.
#include <gtest/gtest.h>

#include "judges.h"
#include "oriented_pictures.h"
#include "platform/graphics/image_file.h"
#include "platform/graphics/image_orientation.h"
#include "platform/graphics/jpeg_codec.h"
#include "platform/graphics/tiff_codec.h"
#include "test_env.h"

namespace fs = std::filesystem;
using platform::Bitmap;
using platform::ImageSize;
using testenv::ExifOrientationTiff;
using testenv::JpegWithExif;

namespace {

// Twenty blocks of plainly different colours, none alike under any turn or mirror.
Bitmap Stored(int w, int h) {
  Bitmap b(w, h, platform::PixelFormat::Bgr24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int i = x * 4 / w, j = y * 5 / h;
      b.SetPixel(x, y,
                 platform::MakeArgb(255, uint8_t(30 + 60 * i), uint8_t(20 + 50 * j), uint8_t(220 - 25 * i - 20 * j)));
    }
  return b;
}

}  // namespace

// Every orientation, in little- and big-endian EXIF and in TIFF files, as -auto-orient shows it.
TEST(ImageOrientation, PictureFilesLoadTheWayUpAutoOrientShowsThem) {
  ASSERT_TRUE(testenv::HaveJudge("convert") && testenv::HaveJudge("tiffset")) << "scripts/setup installs them";
  testenv::TempDir dir;
  const Bitmap stored = Stored(64, 40);
  const std::string jpeg = platform::EncodeJpeg(stored, 95);
  for (int orientation = 1; orientation <= 8; ++orientation) {
    for (const bool big : {false, true}) {
      SCOPED_TRACE("orientation " + std::to_string(orientation) + (big ? ", big-endian" : ", little-endian"));
      const fs::path file = dir.path() / ("turned" + std::to_string(orientation) + (big ? "m.jpg" : "i.jpg"));
      testenv::WriteFile(file, JpegWithExif(jpeg, ExifOrientationTiff(orientation, big)));
      const Bitmap theirs = testenv::AutoOriented(file);
      EXPECT_EQ((ImageSize{theirs.Width(), theirs.Height()}),
                (orientation >= 5 ? ImageSize{40, 64} : ImageSize{64, 40}));
      EXPECT_EQ(platform::ReadImageFileSize(file), (ImageSize{theirs.Width(), theirs.Height()}));
      // The same library decodes both: a level or two apart at most.
      EXPECT_LE(testenv::WorstLevel(platform::LoadImageFile(file), theirs), 2);
    }
    SCOPED_TRACE("TIFF, orientation " + std::to_string(orientation));
    const fs::path tiff = dir.path() / ("turned" + std::to_string(orientation) + ".tif");
    testenv::WriteFile(tiff, platform::EncodeTiff(stored));
    const testenv::JudgeResult set =
        testenv::RunJudge({"tiffset", "-s", "274", std::to_string(orientation), tiff.string()});
    ASSERT_EQ(set.exitCode, 0) << set.Output();
    const Bitmap theirs = testenv::AutoOriented(tiff);
    EXPECT_EQ((ImageSize{theirs.Width(), theirs.Height()}), (orientation >= 5 ? ImageSize{40, 64} : ImageSize{64, 40}));
    EXPECT_EQ(platform::ReadImageFileSize(tiff), (ImageSize{theirs.Width(), theirs.Height()}));
    EXPECT_EQ(testenv::WorstLevel(platform::LoadImageFile(tiff), theirs), 0);
  }
}

// A portrait photograph loaded for a thumbnail: the size asked for is the upright one, and the JPEG
// decodes at the reduced scale that covers it.
TEST(ImageOrientation, ScaleHintsSeeTheUprightSize) {
  const Bitmap stored = Stored(640, 400);
  const std::string file = JpegWithExif(platform::EncodeJpeg(stored, 95), ExifOrientationTiff(6, false));
  std::vector<ImageSize> asked;
  const Bitmap small = platform::DecodeImageUpright(file, [&](ImageSize full) {
    asked.push_back(full);
    return ImageSize{100, 160};
  });
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], (ImageSize{400, 640}));
  EXPECT_EQ(small.Width(), 100);  // 1/4 scale, turned
  EXPECT_EQ(small.Height(), 160);
  // Turned a quarter clockwise: the stored top-left block lies at the top right.
  const uint32_t corner = small.GetPixel(small.Width() - 3, 3), block = stored.GetPixel(2, 2);
  for (int shift : {0, 8, 16}) EXPECT_NEAR(int((corner >> shift) & 0xFF), int((block >> shift) & 0xFF), 6);
}

// What the turning leaves alone: data decoded as stored (a PDF's image streams), files without an
// orientation or with one that is damaged, out of range or of the wrong type.
TEST(ImageOrientation, OnlyAStatedOrientationTurns) {
  const Bitmap stored = Stored(32, 20);
  const std::string jpeg = platform::EncodeJpeg(stored, 95);
  EXPECT_EQ(platform::DecodeImage(JpegWithExif(jpeg, ExifOrientationTiff(6, false))).Width(), 32);
  struct Case {
    const char* what;
    std::string file;
    int orientation;
    bool decodes;
  };
  const std::string exif = JpegWithExif(jpeg, ExifOrientationTiff(8, true));
  const size_t tiff = exif.find("Exif") + 6;
  std::string farDirectory = exif;
  farDirectory[tiff + 4] = char(0x7F);  // the first directory far beyond the segment
  const std::string cutSegment = exif.substr(0, tiff + 12);
  const std::string afterImage = jpeg.substr(0, jpeg.size() - 2) + testenv::ExifSegment(ExifOrientationTiff(6, false));
  const Case cases[] = {
      {"stated", exif, 8, false},
      {"no EXIF", jpeg, 1, true},
      {"out of range", JpegWithExif(jpeg, ExifOrientationTiff(9, false)), 1, true},
      {"zero", JpegWithExif(jpeg, ExifOrientationTiff(0, true)), 1, true},
      {"not a SHORT", JpegWithExif(jpeg, ExifOrientationTiff(6, false, 4)), 1, true},
      {"directory beyond the segment", farDirectory, 1, true},
      {"cut inside the segment", cutSegment, 1, false},
      {"after the image data", afterImage, 1, false},
      {"not a picture", "%PDF-1.4", 1, false},
      {"empty", "", 1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::ImageFileOrientation(c.file), c.orientation) << c.what;
    if (c.decodes) {
      EXPECT_EQ(platform::DecodeImageUpright(c.file).Width(), 32) << c.what;
    }
  }
}
