// Reading JPEG files as planes and writing planes as JPEG files: judged against the colour decoder and
// encoder on files of every sampling an outside encoder (cjpeg) writes, at sizes that are not whole
// blocks, and on damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "image_compare.h"
#include "platform/files.h"
#include "platform/graphics/jpeg_codec.h"
#include "platform/graphics/ycbcr_image.h"
#include "test_env.h"

using namespace platform;
using testenv::TempDir;

namespace {

// Colourful: smooth ramps in every channel with sharp coloured bars across them.
Bitmap Colourful(int w, int h) {
  Bitmap b(w, h, PixelFormat::Bgr24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool bar = (x / 7 + y / 11) % 5 == 0;
      b.SetPixel(x, y,
                 bar ? MakeArgb(255, 220, 30, 60)
                     : MakeArgb(255, uint8_t(x * 255 / std::max(1, w - 1)), uint8_t(y * 255 / std::max(1, h - 1)),
                                uint8_t((x + y) * 3)));
    }
  return b;
}

std::string Ppm(const Bitmap& image) {
  std::string out = "P6\n" + std::to_string(image.Width()) + " " + std::to_string(image.Height()) + "\n255\n";
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) {
      const uint32_t c = image.GetPixel(x, y);
      out += char(RedOf(c));
      out += char(GreenOf(c));
      out += char(BlueOf(c));
    }
  return out;
}

// The image written by cjpeg with the given options.
std::string Cjpeg(const Bitmap& image, const std::string& options) {
  TempDir dir;
  testenv::WriteFile(dir / "in.ppm", Ppm(image));
  const int rc = testenv::RunCommand("cjpeg " + options + " -outfile '" + (dir / "out.jpg").string() + "' '" +
                                     (dir / "in.ppm").string() + "'");
  EXPECT_EQ(rc, 0) << "cjpeg (libjpeg-turbo-progs) is needed and failed with " << options;
  return rc == 0 ? testenv::ReadFile(dir / "out.jpg") : std::string();
}

}  // namespace

// Planes of every sampling the decoder takes, made colour again, give the colour decoder's image.
TEST(JpegPlanes, EverySamplingTakenDecodesAsTheColourDecoderDoes) {
  struct Case {
    const char* options;
    int chromaX, chromaY;
    bool grey;
  };
  const Case cases[] = {
      {"-quality 85 -sample 2x2", 2, 2, false}, {"-quality 85 -sample 2x1", 2, 1, false},
      {"-quality 85 -sample 1x1", 1, 1, false}, {"-quality 85 -sample 1x2", 1, 2, false},
      {"-quality 85 -grayscale", 1, 1, true},   {"-quality 85 -sample 2x2 -progressive", 2, 2, false}};
  for (const auto& [w, h] : {std::pair{37, 23}, std::pair{64, 48}, std::pair{1, 1}, std::pair{161, 119}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.options) + " " + std::to_string(w) + "x" + std::to_string(h));
      const std::string bytes = Cjpeg(Colourful(w, h), c.options);
      ASSERT_FALSE(bytes.empty());
      YCbCrImage planes;
      ASSERT_TRUE(DecodeJpegPlanesInto(bytes, planes));
      EXPECT_EQ(planes.Size(), (ImageSize{w, h}));
      EXPECT_EQ(planes.Grey(), c.grey);
      if (!c.grey) {
        EXPECT_EQ(planes.chromaX, c.chromaX);
        EXPECT_EQ(planes.chromaY, c.chromaY);
        EXPECT_EQ((ImageSize{planes.cb.width, planes.cb.height}), ChromaSize({w, h}, c.chromaX, c.chromaY));
      }
      EXPECT_GE(testenv::Psnr(YCbCrToBgr(planes), DecodeJpeg(bytes)), 50.0);
    }
  }
}

// Files whose colours are not kept as luma and colour planes of those samplings are left to the
// colour decoder, with the caller's planes untouched.
TEST(JpegPlanes, OtherFilesAreLeftToTheColourDecoder) {
  const Bitmap image = Colourful(40, 24);
  TempDir dir;
  ASSERT_EQ(testenv::RunCommand("convert -size 16x8 xc:'rgb(200,30,40)' -colorspace CMYK '" +
                                (dir / "cmyk.jpg").string() + "'"),
            0)
      << "convert (ImageMagick) is needed";
  const std::string files[] = {Cjpeg(image, "-rgb"), Cjpeg(image, "-sample 4x1"), Cjpeg(image, "-sample 2x2,2x1,1x1"),
                               testenv::ReadFile(dir / "cmyk.jpg")};
  for (const std::string& bytes : files) {
    ASSERT_FALSE(bytes.empty());
    YCbCrImage planes;
    planes.y.Reshape(3, 2);
    EXPECT_FALSE(DecodeJpegPlanesInto(bytes, planes));
    EXPECT_EQ(planes.Size(), (ImageSize{3, 2}));
    EXPECT_GE(DecodeJpeg(bytes).Width(), 16);  // the colour decoder takes it
  }
}

// Planes written and read again stay close to what they held, at sizes that are not whole blocks; grey
// planes give a colour file of neutral colour; planes the encoder does not take are refused.
TEST(JpegPlanes, EncodedPlanesReadBackClose) {
  for (const auto& [w, h] : {std::pair{37, 23}, std::pair{1, 1}, std::pair{16, 16}, std::pair{250, 17}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const Bitmap image = Colourful(w, h);
    YCbCrImage planes;
    ASSERT_TRUE(DecodeJpegPlanesInto(EncodeJpeg(image, 95), planes));
    const Bitmap before = YCbCrToBgr(planes);
    const std::string again = EncodeJpegPlanes(planes, 95);
    const JpegHeader header = ReadJpegHeader(again);
    EXPECT_EQ(header.size, (ImageSize{w, h}));
    EXPECT_EQ(header.components, 3);
    EXPECT_GE(testenv::Psnr(DecodeJpeg(again), before), 45.0);
    // The same quality and sampling as the colour encoder: files of about the same size.
    const double ratio = double(again.size()) / double(EncodeJpeg(before, 95).size());
    EXPECT_GT(ratio, 0.8);
    EXPECT_LT(ratio, 1.2);
  }

  YCbCrImage grey;
  ASSERT_TRUE(DecodeJpegPlanesInto(Cjpeg(Colourful(33, 19), "-grayscale"), grey));
  ASSERT_TRUE(grey.Grey());
  const Bitmap decoded = DecodeJpeg(EncodeJpegPlanes(grey, 90));
  int coloured = 0;
  for (int y = 0; y < decoded.Height(); ++y)
    for (int x = 0; x < decoded.Width(); ++x) {
      const uint32_t c = decoded.GetPixel(x, y);
      coloured += std::abs(int(RedOf(c)) - int(GreenOf(c))) > 1 || std::abs(int(BlueOf(c)) - int(GreenOf(c))) > 1;
    }
  EXPECT_EQ(coloured, 0);

  YCbCrImage full;
  ASSERT_TRUE(DecodeJpegPlanesInto(Cjpeg(Colourful(20, 20), "-sample 1x1"), full));
  EXPECT_THROW(EncodeJpegPlanes(full, 75), ImageError);
  YCbCrImage empty;
  EXPECT_THROW(EncodeJpegPlanes(empty, 75), ImageError);
}

// Planes written band by band while they are made, their rows handed over a few at a time, give the
// file written at once, byte for byte; planes that change size between bands are refused, and the
// writer serves the next file as before.
TEST(JpegPlanes, PlanesWrittenBandByBandGiveTheSameFile) {
  JpegPlanesWriter writer;
  YCbCrImage grey;
  ASSERT_TRUE(DecodeJpegPlanesInto(Cjpeg(Colourful(71, 45), "-grayscale"), grey));
  for (const auto& [w, h] : {std::pair{37, 23}, std::pair{250, 17}, std::pair{130, 97}, std::pair{0, 0}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    YCbCrImage planes;
    if (w > 0)
      ASSERT_TRUE(DecodeJpegPlanesInto(EncodeJpeg(Colourful(w, h), 90), planes));
    else
      planes = grey;
    YCbCrImage copy = planes;
    const std::string expected = EncodeJpegPlanes(copy, 80);
    writer.Start(80);
    const int height = planes.y.height;
    for (int rows = 5; rows < height; rows += 5) writer.Write(planes, rows, (rows - 1) / 2);
    EXPECT_EQ(writer.Finish(planes), expected);
  }
  YCbCrImage small, large;
  ASSERT_TRUE(DecodeJpegPlanesInto(EncodeJpeg(Colourful(40, 40), 90), small));
  ASSERT_TRUE(DecodeJpegPlanesInto(EncodeJpeg(Colourful(80, 40), 90), large));
  writer.Start(75);
  writer.Write(small, 16, 8);
  EXPECT_THROW(writer.Write(large, 32, 16), ImageError);
  writer.Start(75);
  YCbCrImage copy = small;
  EXPECT_EQ(writer.Finish(small), EncodeJpegPlanes(copy, 75));
}

// Cut-off and damaged files raise ImageError at every length, a header claiming a vast image is
// refused before any memory is reserved, and planes reused after an error decode right.
TEST(JpegPlanes, DamagedFilesRaiseClearErrors) {
  const std::string bytes = Cjpeg(Colourful(48, 40), "-quality 85 -sample 2x2");
  ASSERT_FALSE(bytes.empty());
  YCbCrImage planes;
  for (size_t cut = 0; cut < bytes.size(); cut += 7) {
    try {
      DecodeJpegPlanesInto(bytes.substr(0, cut), planes);
      ADD_FAILURE() << "a file cut at " << cut << " decoded";
    } catch (const ImageError& e) {
      EXPECT_NE(std::string(e.what()), "");
    }
  }
  std::string damaged = bytes;
  for (size_t i = damaged.size() / 3; i < damaged.size() - 2; i += 5) damaged[i] = char(damaged[i] ^ 0x5A);
  try {
    DecodeJpegPlanesInto(damaged, planes);  // damage in the data may decode to noise, never crash
  } catch (const ImageError&) {
  }
  // The frame header's height and width (after SOF0's marker, length and precision) made vast.
  std::string vast = bytes;
  const size_t sof = vast.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  vast[sof + 5] = vast[sof + 6] = vast[sof + 7] = vast[sof + 8] = char(0xFF);
  EXPECT_THROW(DecodeJpegPlanesInto(vast, planes), ImageError);

  ASSERT_TRUE(DecodeJpegPlanesInto(bytes, planes));
  EXPECT_GE(testenv::Psnr(YCbCrToBgr(planes), DecodeJpeg(bytes)), 50.0);
}
