#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "judges.h"
#include "pdf/core/objects/VellixStreams.h"
#include "pdf/render/color/VellixColorManagement.h"
#include "pdf/render/image/TPDFJPEGImage.h"
#include "platform/graphics/bitmap.h"
#include "test_env.h"

namespace {

// Four 8 x 8 patches of ink values (C, M, Y, K in 0..255), side by side.
struct Patch {
  int c, m, y, k;
};
const std::vector<Patch> kPatches = {
    {0, 255, 255, 0}, {51, 128, 0, 26}, {0, 0, 0, 255}, {0, 0, 0, 0}, {200, 30, 90, 60}};

// An Adobe CMYK JPEG made by ImageMagick (which stores the inverted values Adobe writes), at quality
// 100 without subsampling, so every flat 8 x 8 block comes back within one step of its value.
std::string AdobeCmykJpeg(const testenv::TempDir& dir) {
  std::vector<std::string> argv = {"convert"};
  for (const Patch& p : kPatches)
    argv.insert(argv.end(), {"-size", "8x8",
                             "xc:cmyk(" + std::to_string(p.c) + "," + std::to_string(p.m) + "," + std::to_string(p.y) +
                                 "," + std::to_string(p.k) + ")"});
  argv.insert(argv.end(), {"+append", "-colorspace", "CMYK", "-quality", "100", "-sampling-factor", "1x1",
                           (dir / "cmyk.jpg").string()});
  const testenv::JudgeResult made = testenv::RunJudge(argv);
  EXPECT_EQ(made.exitCode, 0) << made.err;
  return testenv::ReadFile(dir / "cmyk.jpg");
}

void Load(TPDFJPEGImage& image, const std::string& bytes) {
  TVellixMemoryStream stream(bytes);
  image.LoadFromStream(stream);
}

uint32_t Expected(TPDFColorManager& manager, const Patch& p, bool documentMode) {
  const int ink[4] = {p.c, p.m, p.y, p.k};
  double cmyk[4], rgb[3];
  // In document mode the stored (inverted) bytes are taken as the ink values.
  for (int i = 0; i < 4; ++i) cmyk[i] = documentMode ? 1 - ink[i] / 255.0 : ink[i] / 255.0;
  manager.CMYKToRGB(cmyk, rgb);
  const TColor color = manager.RGBToColor(rgb);
  return platform::MakeArgb(255, color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

void ExpectPatches(const platform::Bitmap& bitmap, bool documentMode) {
  ASSERT_EQ(bitmap.Format(), platform::PixelFormat::Bgr24);
  ASSERT_EQ(bitmap.Width(), int(kPatches.size()) * 8);
  TPDFSimpleColorManager manager;
  for (size_t i = 0; i < kPatches.size(); ++i) {
    const uint32_t want = Expected(manager, kPatches[i], documentMode);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const uint32_t got = bitmap.GetPixel(int(i) * 8 + x, y);
        EXPECT_NEAR(platform::RedOf(got), platform::RedOf(want), 1) << "patch " << i << " document " << documentMode;
        EXPECT_NEAR(platform::GreenOf(got), platform::GreenOf(want), 1) << "patch " << i;
        EXPECT_NEAR(platform::BlueOf(got), platform::BlueOf(want), 1) << "patch " << i;
      }
  }
}

TEST(JpegImage, AdobeCmykThroughTheColourManagerInBothModes) {
  ASSERT_TRUE(testenv::HaveJudge("convert"));
  testenv::TempDir dir;
  const std::string bytes = AdobeCmykJpeg(dir);
  TPDFJPEGImage plain;
  Load(plain, bytes);
  EXPECT_EQ(plain.GetWidth(), 40);  // from the header, before decoding
  EXPECT_FALSE(plain.HasBitmap());
  platform::Bitmap picture;
  plain.AssignTo(picture);
  ExpectPatches(picture, false);

  TPDFJPEGImage document;
  Load(document, bytes);
  document.DecodeForDocument();
  EXPECT_TRUE(document.DocumentMode());
  document.AssignTo(picture);
  ExpectPatches(picture, true);
}

// A manager that paints every CMYK colour one colour, to see whose manager converts.
class OneColourManager : public TPDFSimpleColorManager {
 public:
  void CMYKToRGB(const double[4], double rgb[3]) override {
    rgb[0] = 0.2, rgb[1] = 0.4, rgb[2] = 0.6;
    ++calls;
  }
  int calls = 0;
};

TEST(JpegImage, UsesASharedColourManager) {
  ASSERT_TRUE(testenv::HaveJudge("convert"));
  testenv::TempDir dir;
  OneColourManager shared;
  TPDFJPEGImage image;
  image.SetColorManager(nullptr);  // changes nothing
  image.SetColorManager(&shared);
  Load(image, AdobeCmykJpeg(dir));
  platform::Bitmap picture;
  image.AssignTo(picture);
  EXPECT_EQ(picture.GetPixel(3, 3), platform::MakeArgb(255, 51, 102, 153));
  EXPECT_GE(shared.calls, int(kPatches.size()));
}

// A grey ramp of width x height written as PGM and compressed with cjpeg.
std::string GreyJpeg(const testenv::TempDir& dir, const std::vector<std::string>& options) {
  std::string pgm = "P5\n61 37\n255\n";
  for (int y = 0; y < 37; ++y)
    for (int x = 0; x < 61; ++x) pgm += char((x * 4 + y * 3) % 256);
  testenv::WriteFile(dir / "grey.pgm", pgm);
  std::vector<std::string> argv = {"cjpeg"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), {"-outfile", (dir / "grey.jpg").string(), (dir / "grey.pgm").string()});
  const testenv::JudgeResult made = testenv::RunJudge(argv);
  EXPECT_EQ(made.exitCode, 0) << made.err;
  return testenv::ReadFile(dir / "grey.jpg");
}

// The samples djpeg writes for the file (after its PNM header).
std::string DjpegSamples(const testenv::TempDir& dir, const std::string& file,
                         const std::vector<std::string>& options) {
  std::vector<std::string> argv = {"djpeg"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back((dir / file).string());
  const testenv::JudgeResult result = testenv::RunJudge(argv, {{}, dir / "out.pnm"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  std::string pnm = testenv::ReadFile(dir / "out.pnm");
  size_t at = 0;
  for (int lines = 0; lines < 3 && at < pnm.size(); ++at)
    if (pnm[at] == '\n') ++lines;
  return pnm.substr(at);
}

TEST(JpegImage, GreyFilesEqualDjpegInEveryMode) {
  ASSERT_TRUE(testenv::HaveJudge("cjpeg"));
  for (const std::vector<std::string>& options :
       std::vector<std::vector<std::string>>{{"-grayscale", "-quality", "80"}, {"-grayscale", "-progressive"}}) {
    testenv::TempDir dir;
    const std::string bytes = GreyJpeg(dir, options);
    const std::string expected = DjpegSamples(dir, "grey.jpg", {"-grayscale", "-pnm"});
    for (bool document : {false, true}) {
      TPDFJPEGImage image;
      Load(image, bytes);
      EXPECT_TRUE(image.Grayscale());
      EXPECT_EQ(image.Progressive(), options[1] == "-progressive");
      if (document) image.DecodeForDocument();
      platform::Bitmap picture;
      image.AssignTo(picture);
      ASSERT_EQ(picture.Format(), platform::PixelFormat::Indexed8);
      ASSERT_EQ(picture.Palette().size(), 256u);  // the full ramp: not quantized, not inverted
      for (int i = 0; i < 256; ++i) ASSERT_EQ(picture.Palette()[size_t(i)], platform::MakeArgb(255, i, i, i));
      std::string samples;
      for (int y = 0; y < picture.Height(); ++y)
        samples.append(reinterpret_cast<const char*>(picture.Scanline(y)), size_t(picture.Width()));
      EXPECT_EQ(samples, expected) << options[1] << " document " << document;
    }
  }
}

TEST(JpegImage, ColourFilesEqualDjpeg) {
  ASSERT_TRUE(testenv::HaveJudge("cjpeg"));
  testenv::TempDir dir;
  std::string ppm = "P6\n29 17\n255\n";
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 29; ++x) ppm += {char(x * 8), char(y * 15), char((x * y) % 256)};
  testenv::WriteFile(dir / "colour.ppm", ppm);
  ASSERT_EQ(testenv::RunJudge(
                {"cjpeg", "-quality", "85", "-outfile", (dir / "colour.jpg").string(), (dir / "colour.ppm").string()})
                .exitCode,
            0);
  const std::string expected = DjpegSamples(dir, "colour.jpg", {"-pnm"});
  TPDFJPEGImage image;
  Load(image, testenv::ReadFile(dir / "colour.jpg"));
  platform::Bitmap picture;
  image.AssignTo(picture);
  ASSERT_EQ(picture.Format(), platform::PixelFormat::Bgr24);
  std::string samples;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) {
      const uint32_t c = picture.GetPixel(x, y);
      samples += {char(platform::RedOf(c)), char(platform::GreenOf(c)), char(platform::BlueOf(c))};
    }
  EXPECT_EQ(samples, expected);
}

TEST(JpegImage, EncodesOnceAndKeepsItsBytes) {
  ASSERT_TRUE(testenv::HaveJudge("djpeg"));
  TPDFJPEGImage image;
  EXPECT_TRUE(image.GetEmpty());
  TVellixMemoryStream nothing;
  image.SaveToStream(nothing);
  EXPECT_EQ(nothing.GetSize(), 0);
  platform::Bitmap pixel(1, 1, platform::PixelFormat::Bgr24);
  pixel.Fill(platform::MakeArgb(255, 10, 200, 30));
  image.Assign(pixel);
  image.CompressionQuality = 75;
  TVellixMemoryStream first, second;
  image.SaveToStream(first);
  image.SaveToStream(second);
  EXPECT_EQ(first.DataString(), second.DataString());
  testenv::TempDir dir;
  testenv::WriteFile(dir / "one.jpg", first.DataString());
  const testenv::JudgeResult judged =
      testenv::RunJudge({"djpeg", "-verbose", "-pnm", (dir / "one.jpg").string()}, {{}, dir / "one.pnm"});
  ASSERT_EQ(judged.exitCode, 0) << judged.err;
  EXPECT_NE(judged.err.find("Start Of Frame 0xc0: width=1, height=1, components=3"), std::string::npos) << judged.err;

  // Copies share the bytes; form streaming carries them with their count.
  TPDFJPEGImage copy;
  copy.Assign(image);
  EXPECT_TRUE(copy.Equals(image));
  TVellixMemoryStream form;
  copy.WriteData(form);
  EXPECT_EQ(form.GetSize(), int64_t(first.DataString().size()) + 4);
  form.SetPosition(0);
  TPDFJPEGImage read;
  read.ReadData(form);
  EXPECT_TRUE(read.Equals(image));
  EXPECT_EQ(read.GetWidth(), 1);
}

TEST(JpegImage, BadFilesRaiseAndLeaveNothingBehind) {
  ASSERT_TRUE(testenv::HaveJudge("cjpeg"));
  testenv::TempDir dir;
  const std::string good = GreyJpeg(dir, {"-grayscale"});
  TPDFJPEGImage image;
  // Not JPEG at all: the header cannot be read.
  EXPECT_THROW(Load(image, "GIF89a not a jpeg at all"), platform::ImageError);
  EXPECT_TRUE(image.GetEmpty());
  // Cut off inside the picture data: the header reads, decoding fails.
  Load(image, good.substr(0, good.size() / 2));
  EXPECT_EQ(image.GetWidth(), 61);
  platform::Bitmap picture;
  EXPECT_THROW(image.AssignTo(picture), platform::ImageError);
  EXPECT_FALSE(image.HasBitmap());
  // An empty stream: no bytes, empty.
  Load(image, "");
  EXPECT_TRUE(image.GetEmpty());
  // A form stream whose count claims more than it holds.
  TVellixMemoryStream form(std::string("\xff\xff\xff\x7f", 4) + good);
  EXPECT_THROW(image.ReadData(form), platform::ImageError);
}

}  // namespace
