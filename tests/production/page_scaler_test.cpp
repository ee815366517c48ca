// The shrinking scaler of page images, judged by what any correct filter must keep: a plain colour
// stays exactly that colour, and the two halves of a two-colour image keep their colours away from
// the seam, whatever the sizes (halving steps, odd sizes, enlarging, one-pixel sides).
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "platform/files.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/jpeg_codec.h"
#include "production/PageScaler.h"
#include "test_env.h"

using platform::Bitmap;
using platform::PixelFormat;

namespace {

constexpr uint32_t kRed = 0xFFC01020, kBlue = 0xFF2040E0;

Bitmap TwoColours(int w, int h) {
  Bitmap image(w, h, PixelFormat::Bgr24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.SetPixel(x, y, x < w / 2 ? kRed : kBlue);
  return image;
}

}  // namespace

TEST(PageScaler, KeepsPlainColoursAndTheHalvesOfAnImage) {
  struct Case {
    int sw, sh, tw, th;
  };
  const Case cases[] = {{1700, 2200, 1236, 1600}, {1236, 1600, 618, 800}, {618, 800, 155, 200}, {1701, 2199, 7, 9},
                        {40, 30, 100, 75},        {64, 64, 64, 64},       {1, 50, 1, 10},       {50, 1, 5, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " -> " + std::to_string(c.tw) + "x" +
                 std::to_string(c.th));
    Bitmap plain(c.sw, c.sh, PixelFormat::Bgr24);
    plain.Fill(kBlue);
    const Bitmap scaled = ScalePageImage(plain, c.tw, c.th);
    ASSERT_EQ(scaled.Width(), c.tw);
    ASSERT_EQ(scaled.Height(), c.th);
    EXPECT_EQ(scaled.Format(), PixelFormat::Bgr24);
    int off = 0;
    for (int y = 0; y < c.th; ++y)
      for (int x = 0; x < c.tw; ++x) off += scaled.GetPixel(x, y) != kBlue;
    EXPECT_EQ(off, 0);

    if (c.sw < 4 || c.tw < 4) continue;
    const Bitmap halves = ScalePageImage(TwoColours(c.sw, c.sh), c.tw, c.th);
    for (int y = 0; y < c.th; ++y) {
      EXPECT_EQ(halves.GetPixel(0, y), kRed) << y;
      EXPECT_EQ(halves.GetPixel(c.tw / 4 - 1 < 0 ? 0 : c.tw / 4 - 1, y), kRed) << y;
      EXPECT_EQ(halves.GetPixel(c.tw - 1, y), kBlue) << y;
      EXPECT_EQ(halves.GetPixel(c.tw - c.tw / 4, y), kBlue) << y;
    }
  }
}

// A run over many pages scales into the same images again: what they held before (another size, another
// format, other pixels) must not show through.
TEST(PageScaler, ScalingIntoAReusedImageGivesTheSameResult) {
  const Bitmap source = TwoColours(170, 220);
  Bitmap reused(300, 300, PixelFormat::Argb32);
  reused.Fill(0xFF00FF00);
  for (const auto& [w, h] :
       {std::pair{124, 160}, std::pair{85, 110}, std::pair{170, 220}, std::pair{40, 52}, std::pair{124, 160}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    ScalePageImageInto(source, w, h, reused);
    EXPECT_TRUE(reused == ScalePageImage(source, w, h));
    EXPECT_EQ(reused.Format(), PixelFormat::Bgr24);
  }
  EXPECT_THROW(ScalePageImageInto(reused, 10, 10, reused), platform::ImageError);
}

namespace {

// Planes whose colour planes are `chromaX` x `chromaY` times smaller than the luma, filled by `value`
// (plane 0: luma, 1: Cb, 2: Cr) at each sample's centre in luma coordinates.
template <typename Value>
platform::YCbCrImage MakePlanes(int w, int h, int chromaX, int chromaY, Value value) {
  platform::YCbCrImage image;
  image.chromaX = chromaX;
  image.chromaY = chromaY;
  image.y.Reshape(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.y.Row(y)[x] = value(0, x + 0.5, y + 0.5);
  const platform::ImageSize c = platform::ChromaSize({w, h}, chromaX, chromaY);
  for (platform::SamplePlane* plane : {&image.cb, &image.cr}) {
    plane->Reshape(c.width, c.height);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        plane->Row(y)[x] = value(plane == &image.cb ? 1 : 2, (x + 0.5) * chromaX, (y + 0.5) * chromaY);
  }
  return image;
}

}  // namespace

// Planes scale as their colour image does: plain colours stay exact in every plane, whatever the
// sampling and sizes, and a colour edge stays where the luma edge is (colour samples keep their
// centres), so the two halves keep their colours right up to the seam's neighbours.
TEST(PageScaler, PlanesKeepPlainColoursAndTheirColourEdgeOnTheLumaEdge) {
  struct Case {
    int sw, sh, cx, cy, tw, th, step;
  };
  const Case cases[] = {{1700, 2200, 2, 2, 1236, 1600, 2}, {1236, 1600, 2, 2, 618, 800, 2},
                        {1236, 1600, 2, 2, 155, 200, 1},   {1123, 1587, 2, 1, 1132, 1600, 2},
                        {1123, 1587, 1, 1, 566, 800, 2},   {1701, 2199, 2, 2, 7, 9, 1},
                        {40, 30, 2, 2, 100, 75, 2},        {33, 17, 1, 2, 33, 17, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " " + std::to_string(c.cx) + std::to_string(c.cy) +
                 " -> " + std::to_string(c.tw) + "x" + std::to_string(c.th));
    platform::YCbCrImage out;
    const auto plain = MakePlanes(c.sw, c.sh, c.cx, c.cy, [](int plane, double, double) {
      return uint8_t(plane == 0 ? 77 : plane == 1 ? 200 : 31);
    });
    ScalePagePlanesInto(plain, c.tw, c.th, out, c.step);
    ASSERT_EQ(out.Size(), (platform::ImageSize{c.tw, c.th}));
    const platform::ImageSize chroma = platform::ChromaSize({c.tw, c.th}, c.step, c.step);
    ASSERT_EQ(out.cb.width, chroma.width);
    ASSERT_EQ(out.cr.height, chroma.height);
    EXPECT_EQ(out.chromaX, c.step);
    int off = 0;
    for (int y = 0; y < c.th; ++y)
      for (int x = 0; x < c.tw; ++x) off += out.y.Row(y)[x] != 77;
    for (int y = 0; y < chroma.height; ++y)
      for (int x = 0; x < chroma.width; ++x) off += out.cb.Row(y)[x] != 200 || out.cr.Row(y)[x] != 31;
    EXPECT_EQ(off, 0);

    // Left half red, right half blue, the seam on an even luma column.
    const double seam = 2 * (c.sw / 4);
    const auto halves = MakePlanes(c.sw, c.sh, c.cx, c.cy, [seam](int plane, double x, double) {
      const bool left = x < seam;
      return uint8_t(plane == 0 ? (left ? 80 : 40) : plane == 1 ? (left ? 90 : 240) : (left ? 240 : 110));
    });
    ScalePagePlanesInto(halves, c.tw, c.th, out, c.step);
    if (c.tw < 8) continue;
    const double seamOut = seam * c.tw / c.sw;  // in target luma samples
    for (int y = 0; y < chroma.height; ++y)
      for (int x = 0; x < chroma.width; ++x) {
        const double centre = (x + 0.5) * c.step;
        if (centre < seamOut - 2) {
          EXPECT_EQ(out.cb.Row(y)[x], 90) << x << "," << y;
        } else if (centre > seamOut + 2) {
          EXPECT_EQ(out.cb.Row(y)[x], 240) << x << "," << y;
        }
      }
  }
  platform::YCbCrImage same;
  EXPECT_THROW(ScalePagePlanesInto(same, 10, 10, same), platform::ImageError);
}

// A run over many pages scales planes into the same planes again, through the same kept scratch planes:
// what they held before (other sizes, other samplings, grey) must not show through.
TEST(PageScaler, PlanesScaledIntoReusedPlanesGiveTheSameResult) {
  const auto wave = [](int plane, double x, double y) { return uint8_t(int(x * 7 + y * 3 + plane * 50) % 256); };
  const platform::YCbCrImage sources[] = {MakePlanes(170, 220, 2, 2, wave), MakePlanes(171, 219, 2, 1, wave),
                                          MakePlanes(90, 60, 1, 1, wave)};
  platform::YCbCrImage greyPlanes = MakePlanes(64, 80, 1, 1, wave);
  greyPlanes.cb.width = greyPlanes.cb.height = greyPlanes.cr.width = greyPlanes.cr.height = 0;
  const platform::YCbCrImage& grey = greyPlanes;
  const auto same = [](const platform::SamplePlane& a, const platform::SamplePlane& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = 0; y < a.height; ++y)
      if (!std::equal(a.Row(y), a.Row(y) + a.width, b.Row(y))) return false;
    return true;
  };
  platform::YCbCrImage reused;
  for (int round = 0; round < 2; ++round)
    for (const auto& [w, h, step] : {std::tuple{124, 160, 2}, std::tuple{41, 53, 1}, std::tuple{170, 220, 2},
                                     std::tuple{20, 26, 2}, std::tuple{300, 390, 1}}) {
      for (const platform::YCbCrImage* source : {&sources[0], &sources[1], &sources[2], &grey}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " from " + std::to_string(source->y.width));
        platform::YCbCrImage fresh;
        ScalePagePlanesInto(*source, w, h, fresh, step);
        ScalePagePlanesInto(*source, w, h, reused, step);
        EXPECT_TRUE(same(reused.y, fresh.y));
        EXPECT_TRUE(same(reused.cb, fresh.cb));
        EXPECT_TRUE(same(reused.cr, fresh.cr));
        EXPECT_EQ(reused.Grey(), source->Grey());
      }
    }
}

namespace {

bool SamePlane(const platform::SamplePlane& a, const platform::SamplePlane& b) {
  if (a.width != b.width || a.height != b.height) return false;
  for (int y = 0; y < a.height; ++y)
    if (!std::equal(a.Row(y), a.Row(y) + a.width, b.Row(y))) return false;
  return true;
}

// A page-like JPEG written by cjpeg: colour waves, strong blocks and thin dark strokes.
std::string PageJpeg(int w, int h, const std::string& options) {
  std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool block = (x / 90 + y / 70) % 4 == 0, stroke = x % 13 < 2 && y % 29 < 20;
      ppm += char(stroke ? 30 : block ? 200 : (x * 5 + y) % 256);
      ppm += char(stroke ? 30 : block ? 40 : (y * 3) % 256);
      ppm += char(stroke ? 30 : block ? 90 : (x + 2 * y) % 256);
    }
  testenv::TempDir dir;
  testenv::WriteFile(dir / "page.ppm", ppm);
  const int rc = testenv::RunCommand("cjpeg -quality 85 " + options + " -outfile '" + (dir / "page.jpg").string() +
                                     "' '" + (dir / "page.ppm").string() + "'");
  EXPECT_EQ(rc, 0) << "cjpeg (libjpeg-turbo-progs) is needed and failed with " << options;
  return rc == 0 ? testenv::ReadFile(dir / "page.jpg") : std::string();
}

}  // namespace

// Scaling planes while they are decoded keeps only a few source rows; it must give the planes of the
// whole decoded image scaled, sample for sample: every sampling, sizes that are not whole blocks,
// enlarging, a target less than half the source (kept whole and halved), one scaler for every image.
TEST(PageScaler, PlanesScaledWhileDecodedAreThoseOfTheWholeImage) {
  TPlaneBandScaler scaler;
  for (const char* options : {"-sample 2x2", "-sample 2x1", "-sample 1x1", "-grayscale"}) {
    for (const auto& [w, h] : {std::pair{1700, 2200}, std::pair{1123, 1587}, std::pair{203, 99}}) {
      const std::string jpeg = PageJpeg(w, h, options);
      ASSERT_FALSE(jpeg.empty());
      platform::YCbCrImage whole;
      ASSERT_TRUE(platform::DecodeJpegPlanesInto(jpeg, whole));
      for (const auto& [tw, th, step] : {std::tuple{w * 8 / 11, h * 8 / 11, 2}, std::tuple{w * 3 / 7, h * 3 / 7, 1},
                                         std::tuple{w + 37, h + 5, 2}, std::tuple{w, h, 2}}) {
        SCOPED_TRACE(std::string(options) + " " + std::to_string(w) + "x" + std::to_string(h) + " -> " +
                     std::to_string(tw) + "x" + std::to_string(th) + " step " + std::to_string(step));
        platform::YCbCrImage expected, banded;
        ScalePagePlanesInto(whole, tw, th, expected, step);
        scaler.Start(tw, th, banded, step);
        ASSERT_TRUE(platform::DecodeJpegPlaneBands(jpeg, scaler));
        scaler.Finish();
        EXPECT_EQ(scaler.SourceSize(), (platform::ImageSize{w, h}));
        EXPECT_TRUE(SamePlane(banded.y, expected.y));
        EXPECT_TRUE(SamePlane(banded.cb, expected.cb));
        EXPECT_TRUE(SamePlane(banded.cr, expected.cr));
        EXPECT_EQ(banded.Grey(), whole.Grey());
        EXPECT_EQ(banded.chromaX, expected.chromaX);
      }
    }
  }
  // A file cut short raises, and the scaler serves the next image as before.
  const std::string jpeg = PageJpeg(400, 300, "-sample 2x2");
  platform::YCbCrImage out;
  scaler.Start(200, 150, out);
  EXPECT_THROW(platform::DecodeJpegPlaneBands(jpeg.substr(0, jpeg.size() / 2), scaler), platform::ImageError);
  scaler.Start(200, 150, out);
  ASSERT_TRUE(platform::DecodeJpegPlaneBands(jpeg, scaler));
  EXPECT_NO_THROW(scaler.Finish());
  EXPECT_THROW(scaler.Finish(), platform::ImageError);  // nothing decoded since
}
