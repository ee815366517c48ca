// JPEG 2000 as an image file type: while registered, JP2 files and bare codestreams coded by
// opj_compress load through the image loader like any other picture, with their pixels; before and
// after, the loader does not know them.
#include <gtest/gtest.h>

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
