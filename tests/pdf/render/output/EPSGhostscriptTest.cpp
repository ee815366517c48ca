// The EPS of scripted pages, rendered by Ghostscript, against pdftoppm's rendering of the same
// content as a PDF page. The pages are made like the corpus's pages: a letter page of text lines and
// figures, a page whose box does not start at the origin, an A4 page with a fractional box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "../graphics/ReferenceRender.h"
#include "EpsScript.h"
#include "pdf/core/objects/VellixRoutines.h"

namespace {

using epstest::Picture;

uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) { return platform::MakeArgb(255, r, g, b); }

// Red rises from 0 to 255 left to right and green top to bottom, so a flipped or mirrored picture
// shows up as wrong colours. Both sides must be at least 2, since the last index is the divisor:
// at width 24, column 23 gives 23 * 255 / 23 = 255.
platform::Bitmap Gradient(int width, int height) {
  platform::Bitmap picture(width, height, platform::PixelFormat::Bgr24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      picture.SetPixel(x, y, Rgb(uint8_t(x * 255 / (width - 1)), uint8_t(y * 255 / (height - 1)), 128));
  return picture;
}

// Pixel centres are measured as fractions of the picture, so the limit of 0.2 gives half-axes of
// about 0.447 of each side: 17.9 by 13.4 pixels for a 40 by 30 mask. All three channels hold the
// level; PdfOf reads it back from green alone.
platform::Bitmap EllipseMask(int width, int height) {
  platform::Bitmap mask(width, height, platform::PixelFormat::Bgr24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double dx = (x + 0.5) / width - 0.5, dy = (y + 0.5) / height - 0.5;
      const uint8_t level = dx * dx + dy * dy < 0.2 ? 255 : 0;
      mask.SetPixel(x, y, Rgb(level, level, level));
    }
  return mask;
}

// Lines of slanted "words" the height of 9-point type, as text arrives: outlines, not rectangles.
std::string TextLines(double left, double top, int count) {
  std::string content = "0.1 0.1 0.1 rg ";
  auto p = [](double v) { return FloatToPDFStr(v, 2) + " "; };
  for (int i = 0; i < count; ++i) {
    const double y = top - i * 22, end = left + 300 + (i * 37) % 160;
    for (double x = left, k = i; x < end; x += 12 + std::fmod(k * 13, 40) + 6, ++k) {
      const double w = 12 + std::fmod(k * 13, 40);
      content +=
          p(x) + p(y) + "m " + p(x + w) + p(y) + "l " + p(x + w + 2) + p(y + 7) + "l " + p(x + 2) + p(y + 7) + "l h ";
    }
  }
  return content + "f ";
}

// A glyph-like outline of eight quadratic segments around (cx, cy); the PDF draws the circle with
// four cubic arcs.
void QuadCircle(TPDFGenericCanvas& canvas, double cx, double cy, double r) {
  const double pi = std::acos(-1.0);
  canvas.BeginPath();
  canvas.MoveTo(cx + r, cy);
  for (int k = 0; k < 8; ++k) {
    // The control point lies where the tangents at both ends of the 45-degree segment meet. For r
    // = 30 that is 30 / cos(pi / 8) = 32.47 from the centre, and the middle of the curve comes out
    // at 30.09, under a tenth of a point off the true circle.
    const double mid = (k + 0.5) * pi / 4, end = (k + 1) * pi / 4, reach = r / std::cos(pi / 8);
    canvas.QuadCurveTo(cx + reach * std::cos(mid), cy + reach * std::sin(mid), cx + r * std::cos(end),
                       cy + r * std::sin(end));
  }
  canvas.ClosePath();
}

// Ends with its own fill because PdfOf puts this text in place of the GLYPH token; QuadCircle
// leaves its path unpainted, as Drive fills it after the call.
std::string CubicCircle(double cx, double cy, double r) {
  const double k = 0.5523 * r;
  auto p = [](double v) { return FloatToPDFStr(v, 3) + " "; };
  return p(cx + r) + p(cy) + "m " + p(cx + r) + p(cy + k) + p(cx + k) + p(cy + r) + p(cx) + p(cy + r) + "c " +
         p(cx - k) + p(cy + r) + p(cx - r) + p(cy + k) + p(cx - r) + p(cy) + "c " + p(cx - r) + p(cy - k) + p(cx - k) +
         p(cy - r) + p(cx) + p(cy - r) + "c " + p(cx + k) + p(cy - r) + p(cx + r) + p(cy - k) + p(cx + r) + p(cy) +
         "c h f ";
}

// The top-left part both pictures have: pdftoppm rounds a fractional page size up, the bounding box
// rounds it to the nearest point.
platform::Bitmap Crop(const platform::Bitmap& picture, int width, int height) {
  platform::Bitmap part(width, height, platform::PixelFormat::Bgr24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) part.SetPixel(x, y, picture.GetPixel(x, y));
  return part;
}

// The box is left, bottom, right, top in points. The content names its pictures by the map's keys
// and holds GLYPH once, since PdfOf replaces only the first one.
struct PageCase {
  const char* name;
  double box[4];
  std::string content;
  std::map<std::string, Picture> pictures;
  double glyph[3];  // centre and radius of the glyph-like circle
};

std::vector<PageCase> Pages() {
  std::vector<PageCase> pages;
  pages.push_back(
      PageCase{"letter page",
               {0, 0, 612, 792},
               "0.2 0.3 0.6 rg 72 700 468 40 re f " + TextLines(72, 660, 18) +
                   "2 w 1 j 0 0 1 RG 60 60 492 672 re S "
                   // Fill and stroke of one path: the stroke needs the path the fill used.
                   "1 0 0 rg 0 0.5 0 RG 5 w 100 150 m 200 250 l 300 150 l h B "
                   "q 400 200 m 450 320 520 260 v 540 200 470 170 y h W n 0.9 0.6 0.1 rg 380 180 160 160 re f Q "
                   "1 J 6 w 0.5 G 320 100 m 400 130 450 70 540 110 c S "
                   "0.1 0.7 0.2 rg 150 300 m 180 390 l 210 300 l 135 355 l 225 355 l h f* "
                   "q 120 0 0 80 350 420 cm /Im1 Do Q 0.3 g 350 410 120 6 re f "
                   "q 60 0 0 60 100 420 cm /Im1 Do Q "
                   "0 0 0 rg GLYPH 0.4 0.4 0.4 RG 1 w 80 90 m 540 90 l S",
               {{"Im1", Picture{Gradient(24, 16), {}}}},
               {470, 600, 30}});
  // The one page with a masked picture, so it alone exercises the mask argument of DrawImage and
  // the /SMask object of the PDF.
  pages.push_back(PageCase{"box away from the origin",
                           {173, 247, 1014, 1437},
                           "0.85 0.85 0.85 rg 173 247 841 120 re f " + TextLines(240, 1350, 30) +
                               "q 300 0 0 225 600 500 cm /Im2 Do Q "
                               "3 w 0.6 0 0.6 RG 0 0 1 rg 250 450 m 350 450 l 350 550 l 250 550 l b "
                               "0 0.4 0 rg GLYPH",
                           {{"Im2", Picture{Gradient(40, 30), EllipseMask(40, 30)}}},
                           {850, 1200, 60}});
  // The two sizes differ here: the bounding box becomes 595 by 842 and pdftoppm rounds up to 596
  // by 842, which uses up the single pixel of difference the test allows.
  pages.push_back(PageCase{"A4 page with a fractional box",
                           {0, 0, 595.3, 841.9},
                           TextLines(70, 760, 25) + "0.7 0.1 0.1 rg 70 120 455 60 re f 0 0 0 rg GLYPH",
                           {},
                           {300, 220, 20}});
  return pages;
}

// A failing ASSERT leaves the whole test, so one page that cannot be rendered also skips the pages
// after it.
TEST(EPSGhostscript, ScriptedPagesRenderLikeTheirPdf) {
  for (const PageCase& page : Pages()) {
    SCOPED_TRACE(page.name);
    TPDFEPSExport eps;
    eps.Start(page.box[0], page.box[1], page.box[2], page.box[3]);
    epstest::Drive(eps, page.content, page.pictures,
                   [&](TPDFGenericCanvas& canvas) { QuadCircle(canvas, page.glyph[0], page.glyph[1], page.glyph[2]); });
    eps.Finish();

    const long expectedBox[4] = {std::lround(page.box[0]), std::lround(page.box[1]), std::lround(page.box[2]),
                                 std::lround(page.box[3])};
    EXPECT_EQ(eps.Lines().Get(1), "%%BoundingBox: " + std::to_string(expectedBox[0]) + " " +
                                      std::to_string(expectedBox[1]) + " " + std::to_string(expectedBox[2]) + " " +
                                      std::to_string(expectedBox[3]));
    int exitCode = -1;
    std::string log;
    const platform::Bitmap ours = epstest::RenderEps(eps.Text(), exitCode, log);
    ASSERT_EQ(exitCode, 0) << log;
    // With -q a good run prints nothing, so text here is a message from the interpreter even when
    // the exit code is 0.
    EXPECT_EQ(log, "") << "Ghostscript complained";
    // -dEPSCrop makes the picture exactly the bounding box.
    EXPECT_EQ(ours.Width(), expectedBox[2] - expectedBox[0]);
    EXPECT_EQ(ours.Height(), expectedBox[3] - expectedBox[1]);

    const platform::Bitmap reference = epstest::RenderPdf(epstest::PdfOf(
        page.box, page.content, page.pictures, CubicCircle(page.glyph[0], page.glyph[1], page.glyph[2])));
    ASSERT_FALSE(reference.Empty());
    const int width = std::min(ours.Width(), reference.Width());
    const int height = std::min(ours.Height(), reference.Height());
    EXPECT_LE(std::abs(reference.Width() - ours.Width()) + std::abs(reference.Height() - ours.Height()), 1);
    const platform::Bitmap a = Crop(ours, width, height), b = Crop(reference, width, height);
    // This judges the average error: with the usual peak of 255, 30 dB is a root mean square error
    // of about 8 levels.
    EXPECT_GE(reference::Psnr(a, b), 30.0);
    const reference::InsideComparison inside = reference::CompareInside(a, b, 8);
    // An average can hide a small wrong patch, so differing pixels are also counted and must stay
    // below half a percent of those compared.
    EXPECT_LT(inside.differing, inside.inside / 200) << inside.firstDifference;
  }
}

TEST(EPSGhostscript, CustomColourAndItsCommentsRender) {
  TPDFEPSExport eps;
  eps.Start(0, 0, 40, 30);
  // The colour is passed as PostScript text: four CMYK values, the name in parentheses, then the
  // tint 1 for full strength.
  eps.SetColor("0 1 0 0 (Spot Red) findcmykcustomcolor 1 setcustomcolor");
  eps.NewPath();
  eps.MoveToPoint(10, 10);
  eps.LineToPoint(30, 10);
  eps.LineToPoint(30, 20);
  eps.LineToPoint(10, 20);
  eps.ClosePathCommand();
  eps.FillCommand(false);
  eps.Finish();
  ASSERT_EQ(eps.Lines().Get(4), "%%DocumentCustomColors: (Spot Red)");
  int exitCode = -1;
  std::string log;
  const platform::Bitmap ours = epstest::RenderEps(eps.Text(), exitCode, log);
  ASSERT_EQ(exitCode, 0) << log;
  ASSERT_EQ(ours.Width(), 40);
  // Magenta, the custom colour's CMYK values, through Ghostscript's colour management.
  const uint32_t inside = ours.GetPixel(20, 15);
  // Ranges instead of exact values, because the CMYK conversion need not give a pure 255, 0, 255.
  EXPECT_GT(platform::RedOf(inside), 200);
  EXPECT_LT(platform::GreenOf(inside), 40);
  EXPECT_GT(platform::BlueOf(inside), 100);
  EXPECT_EQ(ours.GetPixel(5, 5) & 0xFFFFFFu, 0xFFFFFFu);
}

}  // namespace
