// JPEG 2000 as an image file type: while registered, JP2 files and bare codestreams coded by
// opj_compress load through the image loader like any other picture, with their pixels; before and
// after, the loader does not know them.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <algorithm>

#include "pdf/codecs/jpx/Jpeg2000ImageFormat.h"
#include "platform/errors.h"
#include "platform/graphics/image_file.h"
#include "platform/graphics/image_formats.h"
#include "tests/support/judges.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

TEST(Jpeg2000ImageFormat, LoadsWhileRegistered) {
  ASSERT_TRUE(testenv::HaveJudge("opj_compress")) << "scripts/setup installs libopenjp2-tools";
  testenv::TempDir dir;
  // A 6 x 4 picture: red left half, blue right half, as a binary PPM.
  std::string ppm = "P6\n6 4\n255\n";
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) ppm += x < 3 ? std::string("\xE0\x10\x20", 3) : std::string("\x10\x30\xD0", 3);
  testenv::WriteFile(dir.path() / "in.ppm", ppm);
  for (const char* name : {"picture.jp2", "picture.j2k"}) {
    const testenv::JudgeResult run = testenv::RunJudge(
        {"opj_compress", "-i", (dir.path() / "in.ppm").string(), "-o", (dir.path() / name).string(), "-n", "1"});
    ASSERT_EQ(run.exitCode, 0) << run.Output();
  }

  const auto unknown = [&](const char* name) {
    try {
      platform::LoadImageFile(dir.path() / name);
      return false;
    } catch (const platform::ImageError&) {
      return true;
    }
  };
  EXPECT_TRUE(unknown("picture.jp2"));
  {
    const TJpeg2000ImageFormatRegistration registration;
    const auto formats = platform::RegisteredImageFormats();
    const auto jpeg2000 =
        std::find_if(formats.begin(), formats.end(), [](const auto& f) { return f.description == "JPEG 2000 Image"; });
    ASSERT_NE(jpeg2000, formats.end());
    EXPECT_EQ(jpeg2000->extensions, (std::vector<std::string>{"jp2", "j2k", "jpc"}));
    for (const char* name : {"picture.jp2", "picture.j2k"}) {
      SCOPED_TRACE(name);
      const platform::Bitmap picture = platform::LoadImageFile(dir.path() / name);
      ASSERT_EQ(picture.Width(), 6);
      ASSERT_EQ(picture.Height(), 4);
      EXPECT_EQ(picture.GetPixel(1, 2) & 0xFFFFFF, 0xE01020u);
      EXPECT_EQ(picture.GetPixel(5, 0) & 0xFFFFFF, 0x1030D0u);
      EXPECT_EQ(platform::ReadImageFileSize(dir.path() / name), (platform::ImageSize{6, 4}));
    }
    // Damaged data keeps the loader's error.
    testenv::WriteFile(dir.path() / "broken.jp2", testenv::ReadFile(dir.path() / "picture.jp2").substr(0, 40));
    EXPECT_TRUE(unknown("broken.jp2"));
  }
  EXPECT_TRUE(unknown("picture.jp2"));
}

namespace {

// A channel of a loaded picture as 8-bit levels: grey pictures have one, others red, green, blue.
int Level(const platform::Bitmap& picture, int x, int y, int channel) {
  const uint32_t argb = picture.GetPixel(x, y);
  return int((argb >> (16 - 8 * channel)) & 0xFF);
}

bool Grey(const platform::Bitmap& picture) {
  return picture.Format() == platform::PixelFormat::Indexed8 || picture.Format() == platform::PixelFormat::Mono1;
}

}  // namespace

// The corpus codestreams opened as image files look as opj_decompress shows them: the size of their
// components (not of the reference grid) for subsampled ones, levels of other precisions scaled to
// bytes, signed samples lifted. opj_decompress writes no PNG for components of mixed subsampling; those
// are judged against their references by the conformance test. A codestream of many components shows
// its first one, which opj_decompress writes as red.
TEST(Jpeg2000ImageFormat, CorpusCodestreamsLookAsOpjDecompressShowsThem) {
  ASSERT_TRUE(testenv::HaveJudge("opj_decompress")) << "scripts/setup installs libopenjp2-tools";
  ASSERT_TRUE(fs::exists(testenv::CorpusDir() / "MANIFEST.tsv")) << "the corpus is missing";
  const TJpeg2000ImageFormatRegistration registration;
  testenv::TempDir dir;
  int compared = 0;
  for (const auto& entry : fs::directory_iterator(testenv::CorpusDir() / "jpx")) {
    if (entry.path().extension() != ".j2k") continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    const fs::path png = dir.path() / (entry.path().stem().string() + ".png");
    const testenv::JudgeResult run =
        testenv::RunJudge({"opj_decompress", "-i", entry.path().string(), "-o", png.string()});
    if (run.exitCode != 0 || !fs::exists(png)) continue;
    const platform::Bitmap theirs = platform::DecodeImage(testenv::ReadFile(png));
    const platform::Bitmap ours = platform::LoadImageFile(entry.path());
    ASSERT_EQ(ours.Width(), theirs.Width());
    ASSERT_EQ(ours.Height(), theirs.Height());
    // Both scale samples of other precisions to bytes, rounding apart by a level at most.
    const int channels = Grey(ours) ? 1 : 3;
    int worst = 0;
    size_t differing = 0;
    for (int y = 0; y < ours.Height(); ++y)
      for (int x = 0; x < ours.Width(); ++x)
        for (int c = 0; c < channels; ++c) {
          const int a = Level(ours, x, y, c);
          const int b = Level(theirs, x, y, Grey(theirs) ? 0 : c);
          worst = std::max(worst, std::abs(a - b));
          differing += a != b;
        }
    EXPECT_LE(worst, 1) << differing << " levels differ";
    ++compared;
  }
  EXPECT_GE(compared, 12);
}

namespace {

std::string Be16(int v) { return {char(v >> 8), char(v)}; }
std::string Be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string Box(const char* type, const std::string& payload) {
  return Be32(uint32_t(8 + payload.size())) + type + payload;
}

// A profile far from sRGB, so that a picture shown without it looks plainly wrong: linear curves,
// and for colour wide primaries.
std::string Profile(bool colour) {
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  cmsHPROFILE profile = nullptr;
  if (colour) {
    const cmsCIExyYTRIPLE primaries = {{0.7347, 0.2653, 1}, {0.1152, 0.8264, 1}, {0.1566, 0.0177, 1}};
    cmsToneCurve* curves[3] = {linear, linear, linear};
    profile = cmsCreateRGBProfile(&white, &primaries, curves);
  } else {
    profile = cmsCreateGrayProfile(cmsD50_xyY(), linear);
  }
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::string bytes(size, '\0');
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  cmsFreeToneCurve(linear);
  return bytes;
}

}  // namespace

// JP2 files whose colour box carries an ICC profile (colour and grey) show their colours through it,
// as opj_decompress shows them (it applies the profile with Little CMS too; the rendering intents may
// differ by a level or two).
TEST(Jpeg2000ImageFormat, IccProfilesOfJp2FilesApply) {
  ASSERT_TRUE(testenv::HaveJudge("opj_compress") && testenv::HaveJudge("opj_decompress"));
  const TJpeg2000ImageFormatRegistration registration;
  testenv::TempDir dir;
  for (const bool colour : {true, false}) {
    SCOPED_TRACE(colour ? "colour" : "grey");
    const int w = 48, h = 32, n = colour ? 3 : 1;
    std::string pnm = std::string(colour ? "P6" : "P5") + "\n48 32\n255\n";
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < n; ++c) pnm += char((x * 5 + y * 3 + c * 70) % 256);
    const fs::path in = dir.path() / (colour ? "in.ppm" : "in.pgm"), j2k = dir.path() / "in.j2k";
    testenv::WriteFile(in, pnm);
    const testenv::JudgeResult coded =
        testenv::RunJudge({"opj_compress", "-i", in.string(), "-o", j2k.string(), "-n", "1"});
    ASSERT_EQ(coded.exitCode, 0) << coded.Output();
    const std::string header = Box("ihdr", Be32(h) + Be32(w) + Be16(n) + std::string{char(7), char(7), 0, 0}) +
                               Box("colr", std::string{char(2), 0, 0} + Profile(colour));
    const fs::path jp2 = dir.path() / "profiled.jp2";
    testenv::WriteFile(jp2, Box("jP  ", "\x0D\x0A\x87\x0A") + Box("ftyp", "jp2 " + Be32(0) + "jp2 ") +
                                Box("jp2h", header) + Box("jp2c", testenv::ReadFile(j2k)));
    const fs::path png = dir.path() / "theirs.png";
    const testenv::JudgeResult run = testenv::RunJudge({"opj_decompress", "-i", jp2.string(), "-o", png.string()});
    ASSERT_EQ(run.exitCode, 0) << run.Output();
    const platform::Bitmap theirs = platform::DecodeImage(testenv::ReadFile(png));
    const platform::Bitmap ours = platform::LoadImageFile(jp2);
    ASSERT_EQ(ours.Width(), w);
    ASSERT_EQ(theirs.Width(), w);
    const std::string samples = pnm.substr(pnm.size() - size_t(w * h * n));
    int worst = 0, changed = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) {
          const int a = Level(ours, x, y, c), b = Level(theirs, x, y, Grey(theirs) ? 0 : c);
          const int coded = uint8_t(samples[size_t((y * w + x) * n + (colour ? c : 0))]);
          worst = std::max(worst, std::abs(a - b));
          changed += std::abs(a - coded) > 8;
        }
    EXPECT_LE(worst, 2);
    EXPECT_GT(changed, w * h) << "the profile changed the colours";
  }
}
