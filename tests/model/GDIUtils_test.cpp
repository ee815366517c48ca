#include <gtest/gtest.h>

#include "model/GDIUtils.h"
#include "platform/files.h"
#include "platform/graphics/image_file.h"
#include "platform/ui_services.h"
#include "test_env.h"

using platform::Bitmap;
using platform::ImageFormat;
using platform::ImageSize;
using platform::PixelFormat;
using testenv::TempDir;

namespace {

struct FitCase {
  int w, h, W, H, width, height;
};

TEST(FitSize, KeepsAspectAndRoundsHalfToEven) {
  const FitCase cases[] = {
      {1000, 500, 800, 800, 800, 400},
      {500, 1000, 800, 800, 400, 800},
      {300, 200, 600, 400, 600, 400},   // equal aspect: the height-bound branch
      {3000, 1000, 200, 200, 200, 67},  // 66.67 rounds up
      {4000, 1000, 2048, 2048, 2048, 512},
      {1000, 500, 5, 5, 5, 2},       // 2.5 -> 2
      {1000, 700, 5, 5, 5, 4},       // 3.5 -> 4
      {500, 1000, 5, 5, 2, 5},       // 2.5 -> 2 on the other branch
      {300, 200, 0, 100, 150, 100},  // one limit only: the other direction is free
      {300, 200, 150, 0, 150, 100},
  };
  for (const FitCase& c : cases) {
    EXPECT_EQ(FitSize(c.w, c.h, c.W, c.H), (ImageSize{c.width, c.height}))
        << c.w << "x" << c.h << " in " << c.W << "x" << c.H;
  }
  EXPECT_TRUE(IsImageWiderThanBox(1000, 500, 800, 800));
  EXPECT_FALSE(IsImageWiderThanBox(300, 200, 600, 400));
}

// Left half red, right half blue.
Bitmap TwoHalves(int w, int h) {
  Bitmap b(w, h, PixelFormat::Bgr24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, x < w / 2 ? 0xFFFF0000u : 0xFF0000FFu);
  return b;
}

bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int s : {0, 8, 16, 24})
    if (std::abs(int((a >> s) & 255) - int((b >> s) & 255)) > tolerance) return false;
  return true;
}

std::string Identify(const std::filesystem::path& file) {
  std::string out;
  EXPECT_EQ(testenv::RunCommand("identify -format '%m %wx%h' '" + file.string() + "' 2>&1", &out), 0) << out;
  return out;
}

class GDIUtilsTest : public testing::Test {
 protected:
  std::string Path(const std::string& name) { return (dir_ / name).string(); }
  TempDir dir_;
};

TEST_F(GDIUtilsTest, ResizeMakesThumbnailsOfLargeJpegs) {
  platform::SaveImageFile(TwoHalves(3000, 1000), dir_ / "photo.jpg", ImageFormat::Jpeg, 90);
  ResizeImage(Path("photo.jpg"), Path("thumb.jpg"), 200, 200, 2);
  EXPECT_EQ(Identify(dir_ / "thumb.jpg"), "JPEG 200x67");
  std::string out;
  EXPECT_EQ(testenv::RunCommand("djpeg -outfile /dev/null '" + Path("thumb.jpg") + "' 2>&1", &out), 0);
  const Bitmap thumb = platform::LoadImageFile(dir_ / "thumb.jpg");
  EXPECT_TRUE(Near(thumb.GetPixel(20, 33), 0xFFFF0000u, 12)) << std::hex << thumb.GetPixel(20, 33);
  EXPECT_TRUE(Near(thumb.GetPixel(180, 33), 0xFF0000FFu, 12)) << std::hex << thumb.GetPixel(180, 33);

  platform::SaveImageFile(TwoHalves(4000, 1000), dir_ / "wide.png", ImageFormat::Png);
  ResizeImage(Path("wide.png"), Path("wide-small.png"), 2048, 2048, 0);
  EXPECT_EQ(Identify(dir_ / "wide-small.png"), "PNG 2048x512");
}

TEST_F(GDIUtilsTest, ResizeWithoutLimitsConvertsAtOwnSize) {
  Bitmap image(300, 200, PixelFormat::Argb32);
  image.Fill(0xFF336699u);
  platform::SaveImageFile(image, dir_ / "a.png", ImageFormat::Png);
  ResizeImage(Path("a.png"), Path("a.jpg"), 0, 0, 0);
  EXPECT_EQ(Identify(dir_ / "a.jpg"), "JPEG 300x200");
  EXPECT_TRUE(Near(platform::LoadImageFile(dir_ / "a.jpg").GetPixel(150, 100), 0xFF336699u, 3));
  EXPECT_EQ(GetImageSize(Path("a.jpg")), (ImageSize{300, 200}));
}

TEST_F(GDIUtilsTest, StretchFillsTheExactSize) {
  platform::SaveImageFile(TwoHalves(100, 50), dir_ / "s.bmp", ImageFormat::Bmp);
  StretchImage(Path("s.bmp"), Path("s.png"), 60, 60, 1);
  EXPECT_EQ(Identify(dir_ / "s.png"), "PNG 60x60");
  const Bitmap out = platform::LoadImageFile(dir_ / "s.png");
  EXPECT_EQ(out.GetPixel(5, 55), 0xFFFF0000u);
  EXPECT_EQ(out.GetPixel(55, 5), 0xFF0000FFu);
}

TEST_F(GDIUtilsTest, PlaceKeepsCanvasSizeAndOnlyTheVisiblePart) {
  Bitmap red(40, 40, PixelFormat::Bgr24);
  red.Fill(0xFFFF0000u);
  platform::SaveImageFile(red, dir_ / "r.gif", ImageFormat::Gif);
  PlaceImageOnCanvas(Path("r.gif"), Path("canvas.png"), -20, 50, 60, 60, 100, 80, 2);
  EXPECT_EQ(Identify(dir_ / "canvas.png"), "PNG 100x80");
  const Bitmap out = platform::LoadImageFile(dir_ / "canvas.png");
  EXPECT_EQ(out.GetPixel(10, 60), 0xFFFF0000u);
  EXPECT_EQ(out.GetPixel(39, 79), 0xFFFF0000u);
  EXPECT_EQ(platform::AlphaOf(out.GetPixel(40, 60)), 0);
  EXPECT_EQ(platform::AlphaOf(out.GetPixel(10, 49)), 0);
}

TEST_F(GDIUtilsTest, MissingSourceOfPlaceOnlyTellsTheUser) {
  platform::ScriptedUi ui;
  platform::ScopedUi scope(ui);
  PlaceImageOnCanvas(Path("none.png"), Path("out.png"), 0, 0, 10, 10, 10, 10, 0);
  const auto shown = ui.Messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "File do not exist:" + Path("none.png"));
  EXPECT_FALSE(shown[0].waited);
  EXPECT_FALSE(platform::FileExists(dir_ / "out.png"));
}

TEST_F(GDIUtilsTest, EncoderFollowsTheLowerCasedExtension) {
  Bitmap image(8, 8, PixelFormat::Argb32);
  image.Fill(0xFF102030u);
  const std::pair<const char*, const char*> cases[] = {{"x.PNG", "PNG"}, {"x.JPG", "JPEG"}, {"x.jpeg", "JPEG"},
                                                       {"x.gif", "GIF"}, {"x.Bmp", "BMP"},  {"x.TIF", "TIFF"}};
  for (auto [name, format] : cases) {
    SaveGPImage(image, Path(name));
    EXPECT_EQ(Identify(dir_ / name), std::string(format) + " 8x8") << name;
  }
  std::string out;
  EXPECT_EQ(testenv::RunCommand("tiffinfo '" + Path("x.TIF") + "' 2>&1", &out), 0) << out;
  EXPECT_THROW(SaveGPImage(image, Path("x.tiff")), std::runtime_error);
  EXPECT_THROW(SaveGPImage(image, Path("x.webp")), std::runtime_error);
  EXPECT_FALSE(platform::FileExists(dir_ / "x.tiff"));
  platform::SaveImageFile(image, dir_ / "src.png", ImageFormat::Png);
  EXPECT_THROW(ResizeImage(Path("src.png"), Path("y.tiff"), 4, 4, 0), std::runtime_error);
  EXPECT_FALSE(platform::FileExists(dir_ / "y.tiff"));
}

TEST_F(GDIUtilsTest, UnreadableSourcesRaise) {
  platform::WriteFileBytes(dir_ / "empty.jpg", "");
  platform::WriteFileBytes(dir_ / "fake.psd", "8BPS and nothing else");
  for (const char* name : {"empty.jpg", "fake.psd", "missing.png"}) {
    EXPECT_THROW(ResizeImage(Path(name), Path("o.png"), 10, 10, 0), std::runtime_error) << name;
    EXPECT_THROW(GetImageSize(Path(name)), std::runtime_error) << name;
  }
  EXPECT_FALSE(platform::FileExists(dir_ / "o.png"));
}

TEST_F(GDIUtilsTest, BlankJpegTest) {
  auto save = [&](const char* name, int w, int h, bool dot) {
    Bitmap b(w, h, PixelFormat::Bgr24);
    b.Fill(0xFFFFFFFFu);
    if (dot)
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) b.SetPixel(h / 2 + x - 4, h / 2 + y - 4, 0xFF000000u);  // on the diagonal
    platform::SaveImageFile(b, dir_ / name, ImageFormat::Jpeg, 100);
  };
  save("blank.jpg", 64, 48, false);
  save("dot.jpg", 64, 48, true);
  save("one.jpg", 1, 1, false);
  save("column.jpg", 1, 9, false);
  save("row.jpg", 9, 1, false);
  EXPECT_TRUE(IsBlankJPEG(Path("missing.jpg")));
  EXPECT_TRUE(IsBlankJPEG(Path("blank.jpg")));
  EXPECT_FALSE(IsBlankJPEG(Path("dot.jpg")));
  EXPECT_TRUE(IsBlankJPEG(Path("one.jpg")));
  EXPECT_TRUE(IsBlankJPEG(Path("column.jpg")));
  EXPECT_TRUE(IsBlankJPEG(Path("row.jpg")));
  const std::string bytes = platform::ReadFileBytes(dir_ / "dot.jpg");
  platform::WriteFileBytes(dir_ / "cut.jpg", bytes.substr(0, bytes.size() / 2));
  EXPECT_THROW(IsBlankJPEG(Path("cut.jpg")), std::exception);
}

}  // namespace
