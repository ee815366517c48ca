// A page's pictures made from its JPEG plane by plane, judged against the same pictures made from the
// decoded colour image: the same files at the same pixel sizes, and close to them (PSNR), on a corpus
// page drawn by Ghostscript as the import draws it and on a colourful page of odd size; files of other
// samplings and kinds still make their pictures, and a damaged page JPEG raises a clear error.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "image_compare.h"
#include "model/GDIUtils.h"
#include "platform/files.h"
#include "platform/graphics/image_file.h"
#include "platform/graphics/jpeg_codec.h"
#include "production/PageImages.h"
#include "test_env.h"

using namespace platform;
using testenv::TempDir;

namespace {

// A colourful magazine-like page: smooth colour waves, strong colour blocks and dark strokes of "text"
// two pixels wide. (At the very edge of the colour range the two roads part a little more: the colour
// image clips the decoder's overshoot before it is scaled, the planes only when the picture is shown;
// about 39.9 dB for fully saturated blocks with black strokes.)
Bitmap Colourful(int w, int h) {
  Bitmap b(w, h, PixelFormat::Bgr24);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = b.Scanline(y);
    for (int x = 0; x < w; ++x, row += 3) {
      const bool block = (x / 150 + y / 170) % 4 == 0, text = (x % 23 < 2) && (y % 40 < 30) && x > w / 2;
      const int hue = (x / 150 + 2 * (y / 170)) % 3;
      row[0] = text ? 40 : block ? (hue == 0 ? 215 : 50) : uint8_t(128 + 90 * std::sin((x + y) / 71.0));
      row[1] = text ? 40 : block ? (hue == 1 ? 205 : 55) : uint8_t(128 + 90 * std::sin(y / 53.0 + x / 91.0));
      row[2] = text ? 40 : block ? (hue == 2 ? 220 : 60) : uint8_t(128 + 90 * std::sin(x / 37.0));
    }
  }
  return b;
}

TPageImageFiles FilesIn(const TempDir& dir, const std::string& prefix) {
  TPageImageFiles files;
  files.photoViewThumb = (dir / (prefix + "view.jpg")).string();
  files.mobile1 = (dir / (prefix + "i1.jpg")).string();
  files.mobile2 = (dir / (prefix + "i2.jpg")).string();
  files.thumbBox = {150, 120};
  return files;
}

// Makes the pictures of the page JPEG `jpeg` both ways and compares every one.
void ExpectBothRoadsAgree(const std::filesystem::path& jpeg, double minimumPsnr) {
  TempDir dir;
  const TPageImageFiles planar = FilesIn(dir, "p_"), colour = FilesIn(dir, "c_");
  const TPagePictures fromFile = MakePagePictures(jpeg.string(), planar);
  const Bitmap decoded = DecodeJpeg(ReadFileBytes(jpeg), {}, JpegUpsampling::Plain);
  const TPagePictures fromImage = MakePagePictures(decoded, colour);
  EXPECT_EQ(fromFile.size, (ImageSize{decoded.Width(), decoded.Height()}));
  EXPECT_EQ(fromFile.size, fromImage.size);
  const std::pair<std::string, std::string> pairs[] = {{planar.photoViewThumb, colour.photoViewThumb},
                                                       {planar.mobile1, colour.mobile1},
                                                       {planar.mobile2, colour.mobile2}};
  for (const auto& [ours, reference] : pairs) {
    SCOPED_TRACE(ours);
    const Bitmap a = LoadImageFile(ours), b = LoadImageFile(reference);
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    EXPECT_EQ(ReadJpegHeader(ReadFileBytes(ours)).components, 3);
    EXPECT_GE(testenv::Psnr(a.ConvertTo(PixelFormat::Bgr24), b.ConvertTo(PixelFormat::Bgr24)), minimumPsnr);
  }
  ASSERT_FALSE(fromFile.thumbSource.Empty());
  EXPECT_EQ(fromFile.thumbSource.Format(), PixelFormat::Bgr24);
  EXPECT_GE(testenv::Psnr(fromFile.thumbSource, fromImage.thumbSource), minimumPsnr);
  const ImageSize mobile = FitSize(decoded.Width(), decoded.Height(), 1600, 1600);
  EXPECT_EQ(ReadJpegSize(ReadFileBytes(planar.mobile2)), mobile);
}

}  // namespace

TEST(PagePictures, PlanesGiveThePicturesOfTheColourImageOnACorpusPage) {
  TempDir dir;
  const auto pdf = testenv::CorpusDir() / "pdf" / "tracemonkey.pdf";
  const auto page = dir / "page.jpg";
  ASSERT_EQ(testenv::RunCommand("gs -q -dBATCH -dNOPAUSE -dTextAlphaBits=4 -sDEVICE=jpeg -r200 -dJPEGQ=85 "
                                "-dUseCropBox -dFirstPage=1 -dLastPage=1 -sOutputFile='" +
                                page.string() + "' '" + pdf.string() + "'"),
            0)
      << "gs (ghostscript) is needed to draw the corpus page";
  ExpectBothRoadsAgree(page, 40.0);
}

// A colourful page whose sides are not whole blocks, in each sampling: the planar road (2x2, 2x1, 1x1,
// grey) or the colour road (RGB-coded) alike give the colour image's pictures.
TEST(PagePictures, EverySamplingGivesTheSamePicturesAtOddSizes) {
  TempDir dir;
  const Bitmap image = Colourful(1123, 1587);
  std::string ppm = "P6\n1123 1587\n255\n";
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) {
      const uint8_t* p = image.Scanline(y) + 3 * x;
      ppm += {char(p[2]), char(p[1]), char(p[0])};
    }
  testenv::WriteFile(dir / "page.ppm", ppm);
  for (const char* options : {"-sample 2x2", "-sample 2x1", "-sample 1x1", "-grayscale", "-rgb"}) {
    SCOPED_TRACE(options);
    const auto page = dir / "page.jpg";
    ASSERT_EQ(testenv::RunCommand(std::string("cjpeg -quality 85 ") + options + " -outfile '" + page.string() + "' '" +
                                  (dir / "page.ppm").string() + "'"),
              0)
        << "cjpeg (libjpeg-turbo-progs) is needed";
    ExpectBothRoadsAgree(page, 40.0);
  }
}

// A damaged page JPEG raises ImageError with the decoder's reason and writes no picture.
TEST(PagePictures, ADamagedPageRaisesAClearError) {
  TempDir dir;
  const std::string bytes = EncodeJpeg(Colourful(1700, 2200), 85);
  const TPageImageFiles files = FilesIn(dir, "");
  for (const size_t cut : {bytes.size() / 2, size_t(300), size_t(3)}) {
    SCOPED_TRACE(cut);
    const auto page = dir / "cut.jpg";
    WriteFileBytes(page, bytes.substr(0, cut));
    try {
      MakePagePictures(page.string(), files);
      ADD_FAILURE() << "a damaged page made pictures";
    } catch (const ImageError& e) {
      EXPECT_NE(std::string(e.what()).find("JPEG"), std::string::npos) << e.what();
    }
    for (const std::string& file : {files.photoViewThumb, files.mobile1, files.mobile2})
      EXPECT_FALSE(FileExists(file)) << file;
  }
}
