// Scripted drawings on our canvas against pdftoppm's rendering of PDF pages that draw the same thing.
// With TL_DUMP_DIR set, both pictures and the PDF of every drawing are written there for a look.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <functional>

#include "ReferenceRender.h"
#include "judges.h"
#include "pdf/render/graphics/TPDFPinxel.h"
#include "platform/graphics/png_codec.h"
#include "test_env.h"

namespace {

// ---- One path, drawn on both sides ----

struct Segment {
  char op;  // 'M', 'L', 'C', 'Q', 'h'
  std::vector<double> v;
};
using Path = std::vector<Segment>;

std::string Num(double v) {
  char buffer[32];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

std::string PdfPath(const Path& path) {
  std::string text;
  double cx = 0, cy = 0;
  for (const Segment& s : path) {
    auto points = [&](size_t n) {
      for (size_t i = 0; i < n; ++i) text += Num(s.v[i]) + " ";
    };
    switch (s.op) {
      case 'M':
        points(2), text += "m\n";
        break;
      case 'L':
        points(2), text += "l\n";
        break;
      case 'C':
        points(6), text += "c\n";
        break;
      case 'Q':  // PDF has no quadratic segments: the same curve as a cubic
        text += Num(cx + (s.v[0] - cx) * 2 / 3) + " " + Num(cy + (s.v[1] - cy) * 2 / 3) + " " +
                Num(s.v[0] + (s.v[2] - s.v[0]) / 3) + " " + Num(s.v[1] + (s.v[3] - s.v[1]) / 3) + " " + Num(s.v[2]) +
                " " + Num(s.v[3]) + " c\n";
        break;
      case 'h':
        text += "h\n";
        break;
    }
    if (!s.v.empty()) cx = s.v[s.v.size() - 2], cy = s.v.back();
  }
  return text;
}

void Trace(TPDFPinxel& canvas, const Path& path) {
  canvas.BeginPath();
  for (const Segment& s : path) {
    const auto& v = s.v;
    switch (s.op) {
      case 'M':
        canvas.MoveTo(v[0], v[1]);
        break;
      case 'L':
        canvas.LineTo(v[0], v[1]);
        break;
      case 'C':
        canvas.CurveTo(v[0], v[1], v[2], v[3], v[4], v[5]);
        break;
      case 'Q':
        canvas.QuadCurveTo(v[0], v[1], v[2], v[3]);
        break;
      case 'h':
        canvas.ClosePath();
        break;
    }
  }
}

Path Rect(double x, double y, double w, double h) {
  return {{'M', {x, y}}, {'L', {x + w, y}}, {'L', {x + w, y + h}}, {'L', {x, y + h}}, {'h', {}}};
}

Path Circle(double cx, double cy, double r) {
  const double k = 0.5523 * r;
  return {{'M', {cx + r, cy}},
          {'C', {cx + r, cy + k, cx + k, cy + r, cx, cy + r}},
          {'C', {cx - k, cy + r, cx - r, cy + k, cx - r, cy}},
          {'C', {cx - r, cy - k, cx - k, cy - r, cx, cy - r}},
          {'C', {cx + k, cy - r, cx + r, cy - k, cx + r, cy}},
          {'h', {}}};
}

Path Star() {
  return {{'M', {100, 10}}, {'L', {153, 175}}, {'L', {13, 73}}, {'L', {187, 73}}, {'L', {47, 175}}, {'h', {}}};
}

void Fill(TPDFPinxel& canvas, const Path& path, TColor color, int rule = 1) {
  canvas.SetFillRule(rule);
  canvas.SetFillColor(color);
  Trace(canvas, path);
  canvas.FillPath();
}

// ---- The pictures ----

// 8 x 8 pixels, each of its own colour, so a misplaced or mirrored picture shows; neighbours differ
// gently, as in a photograph, so that where exactly a pixel boundary falls weighs little.
platform::Bitmap Picture() {
  platform::Bitmap picture(8, 8, platform::PixelFormat::Bgr24);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      picture.SetPixel(
          x, y, platform::MakeArgb(255, uint8_t(60 + 20 * x), uint8_t(50 + 18 * y), uint8_t(100 + 10 * (x - y))));
  return picture;
}

// Upper-left, upper-right, lower-left corners of a turned and sheared picture.
constexpr double kP[6] = {40, 30, 160, 60, 20, 150};

// The picture placed with its first row at the top: the unit square's (0,1) at the upper-left corner.
std::string PictureCm() {
  return Num(kP[2] - kP[0]) + " " + Num(kP[3] - kP[1]) + " " + Num(kP[0] - kP[4]) + " " + Num(kP[1] - kP[5]) + " " +
         Num(kP[4]) + " " + Num(kP[5]) + " cm";
}

// ---- The table ----

struct Drawing {
  std::string name;
  std::function<void(TPDFPinxel&)> ours;
  reference::PdfPage page;
  // Levels a channel may differ by inside shapes: blending with alpha rounds twice in Cairo's
  // premultiplied arithmetic and once in poppler's, so such colours may be one level apart.
  int tolerance = 0;
  // Anti-aliased pictures are judged by MuPDF (see RenderWithMutool).
  bool picture = false;
};

std::vector<Drawing> Drawings() {
  std::vector<Drawing> table;
  const TColor blue = RGBColor(0, 0, 255), red = RGBColor(255, 0, 0), green = RGBColor(0, 160, 0);

  for (int rule : {1, 2}) {
    table.push_back({rule == 1 ? "star nonzero" : "star even-odd",
                     [=](TPDFPinxel& c) { Fill(c, Star(), blue, rule); },
                     {200, "0 0 1 rg\n" + PdfPath(Star()) + (rule == 1 ? "f" : "f*"), "", {}}});
  }

  // The dashed line's corners lie in the middle of dashes, where every renderer joins the two pieces.
  const Path zigzag{{'M', {25, 30}}, {'L', {90, 90}}, {'L', {150, 40}}, {'L', {180, 80}}};
  const Path dashed{{'M', {20, 180}}, {'L', {56, 132}}, {'L', {92, 180}}, {'L', {128, 132}}, {'L', {164, 180}}};
  const Path single{{'M', {30, 112}}, {'L', {170, 112}}};
  const char* capNames[] = {"butt", "round", "square"};
  const char* joinNames[] = {"miter", "round", "bevel"};
  for (int cap = 0; cap < 3; ++cap) {
    for (int join = 0; join < 3; ++join) {
      auto ours = [=](TPDFPinxel& c) {
        c.SetStrokeColor(green);
        c.SetLineWidth(12);
        c.SetLineCap(cap);
        c.SetLineJoin(join);
        c.SetMiterLimit(10);
        Trace(c, zigzag);
        c.StrokePath();
        c.SetLineWidth(10);
        c.SetDash({4, 2}, 2);  // 40 on, 20 off, starting 20 into the pattern
        Trace(c, dashed);
        c.StrokePath();
        c.SetDash({}, 0);
        c.SetLineWidth(8);
        Trace(c, single);
        c.StrokePath();
      };
      const std::string content = "0 0.627 0 RG 12 w " + std::to_string(cap) + " J " + std::to_string(join) +
                                  " j 10 M\n" + PdfPath(zigzag) + "S\n10 w [40 20] 20 d\n" + PdfPath(dashed) +
                                  "S\n[] 0 d 8 w\n" + PdfPath(single) + "S";
      table.push_back(
          {std::string("cap ") + capNames[cap] + ", join " + joinNames[join], ours, {200, content, "", {}}});
    }
  }

  table.push_back(
      {"nested clips with save and restore",
       [=](TPDFPinxel& c) {
         const TPDFClipRegion outer = c.SaveClip();  // q
         c.SetFillRule(1);
         Trace(c, Rect(20, 20, 160, 160));
         c.Clip(1);
         c.EndPath();                                // W n
         const TPDFClipRegion inner = c.SaveClip();  // q
         c.SetFillRule(2);
         Trace(c, Circle(100, 100, 75));
         Trace(c, Circle(100, 100, 75));  // a second path replaces the first
         c.Clip(2);
         c.EndPath();  // W* n
         Fill(c, Rect(0, 0, 200, 200), red);
         c.RestoreClip(inner);  // Q
         Fill(c, Rect(0, 90, 200, 20), blue);
         c.RestoreClip(outer);  // Q
         Fill(c, Rect(90, 0, 20, 200), green);
         // A clip set with a fill takes effect after the fill.
         c.SetFillColor(RGBColor(230, 200, 0));
         c.SetFillRule(1);
         Trace(c, Rect(140, 140, 50, 50));
         c.Clip(1);
         c.FillPath();
         Fill(c, Circle(150, 150, 30), blue);
       },
       {200,
        "q\n" + PdfPath(Rect(20, 20, 160, 160)) + "W n q\n" + PdfPath(Circle(100, 100, 75)) + "W* n 1 0 0 rg\n" +
            PdfPath(Rect(0, 0, 200, 200)) + "f Q 0 0 1 rg\n" + PdfPath(Rect(0, 90, 200, 20)) + "f Q 0 0.627 0 rg\n" +
            PdfPath(Rect(90, 0, 20, 200)) + "f 0.902 0.784 0 rg\n" + PdfPath(Rect(140, 140, 50, 50)) +
            "W f 0 0 1 rg\n" + PdfPath(Circle(150, 150, 30)) + "f",
        "",
        {}}});

  table.push_back({"constant alpha",
                   [=](TPDFPinxel& c) {
                     c.SetFillAlpha(0.5);
                     c.SetStrokeAlpha(0.5);
                     Fill(c, Rect(20, 20, 110, 110), red);
                     Fill(c, Rect(70, 70, 110, 110), blue);
                     c.SetStrokeColor(green);
                     c.SetLineWidth(14);
                     Trace(c, {{'M', {10, 180}}, {'L', {190, 20}}});
                     c.StrokePath();
                   },
                   {200,
                    "/A gs 1 0 0 rg\n" + PdfPath(Rect(20, 20, 110, 110)) + "f 0 0 1 rg\n" +
                        PdfPath(Rect(70, 70, 110, 110)) + "f 0 0.627 0 RG 14 w 10 180 m 190 20 l S",
                    "/ExtGState << /A << /ca 0.5 /CA 0.5 >> >>",
                    {}},
                   1});

  table.push_back(
      {"quadratic curves",
       [=](TPDFPinxel& c) {
         Fill(c, {{'M', {20, 180}}, {'Q', {100, -60, 180, 180}}, {'Q', {100, 100, 20, 180}}, {'h', {}}}, red);
       },
       {200,
        "1 0 0 rg\n" + PdfPath({{'M', {20, 180}}, {'Q', {100, -60, 180, 180}}, {'Q', {100, 100, 20, 180}}, {'h', {}}}) +
            "f",
        "",
        {}}});

  const std::string png = platform::EncodePng(Picture());
  table.push_back(
      {"turned and sheared picture",
       [=](TPDFPinxel& c) {
         EXPECT_TRUE(c.DrawImageStreamPoints(png, kP[0], kP[1], kP[2], kP[3], kP[4], kP[5])) << c.LastError();
       },
       {200, "q " + PictureCm() + " /Im Do Q", "/XObject << /Im 5 0 R >>", {reference::ImageXObject(Picture())}},
       0,
       true});

  // Pixel (1, 2) of the picture is keyed out; a grey square behind shows through it.
  const uint32_t key = Picture().GetPixel(1, 2);
  const std::string mask = "/Mask [" + std::to_string(platform::RedOf(key)) + " " +
                           std::to_string(platform::RedOf(key)) + " " + std::to_string(platform::GreenOf(key)) + " " +
                           std::to_string(platform::GreenOf(key)) + " " + std::to_string(platform::BlueOf(key)) + " " +
                           std::to_string(platform::BlueOf(key)) + "]";
  table.push_back(
      {"colour-keyed picture",
       [=](TPDFPinxel& c) {
         Fill(c, Rect(0, 0, 200, 200), RGBColor(128, 128, 128));
         EXPECT_TRUE(c.DrawImageStreamColorKey(png, 8, kP[0], kP[1], kP[2], kP[3], kP[4], kP[5], 8, key, key))
             << c.LastError();
       },
       {200,
        "0.502 g 0 0 200 200 re f q " + PictureCm() + " /Im Do Q",
        "/XObject << /Im 5 0 R >>",
        {reference::ImageXObject(Picture(), mask)}},
       0,
       true});
  return table;
}

platform::Bitmap DrawOurs(const Drawing& drawing, bool antiAlias) {
  platform::Bitmap page(drawing.page.size, drawing.page.size, platform::PixelFormat::Bgr24);
  page.Fill(0xFFFFFFFFu);
  TGDIPlusSettings settings;
  settings.flags[0] = antiAlias;
  TPDFPinxel canvas;
  EXPECT_TRUE(canvas.AttachCanvas(page, settings));
  drawing.ours(canvas);
  canvas.Flush();
  return page;
}

class PinxelAgainstPdftoppm : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override { ASSERT_TRUE(testenv::HaveJudge("pdftoppm")) << "pdftoppm is missing: run scripts/setup"; }
};

TEST_P(PinxelAgainstPdftoppm, EveryScriptedDrawingMatches) {
  const bool antiAlias = GetParam();
  for (const Drawing& drawing : Drawings()) {
    SCOPED_TRACE(drawing.name);
    const platform::Bitmap ours = DrawOurs(drawing, antiAlias);
    const platform::Bitmap theirs = reference::RenderWithPdftoppm(drawing.page, antiAlias);
    if (const char* dump = std::getenv("TL_DUMP_DIR")) {
      std::string base = std::string(dump) + "/" + drawing.name + (antiAlias ? "-aa" : "");
      testenv::WriteFile(base + "-ours.png", platform::EncodePng(ours));
      testenv::WriteFile(base + "-pdftoppm.png", platform::EncodePng(theirs));
      testenv::WriteFile(base + ".pdf", reference::BuildPdf(drawing.page));
    }
    ASSERT_EQ(theirs.Width(), ours.Width());
    ASSERT_EQ(theirs.Height(), ours.Height());
    if (antiAlias && drawing.picture) {
      if (testenv::HaveJudge("mutool")) {
        EXPECT_GE(reference::Psnr(ours, reference::RenderWithMutool(drawing.page, true)), 35.0);
      }
      EXPECT_GE(reference::Psnr(ours, theirs), 25.0);
    } else if (antiAlias) {
      EXPECT_GE(reference::Psnr(ours, theirs), 35.0);
    } else {
      const reference::InsideComparison inside = reference::CompareInside(ours, theirs, drawing.tolerance);
      EXPECT_GT(inside.inside, ours.Width() * ours.Height() / 2);
      EXPECT_EQ(inside.differing, 0) << inside.firstDifference;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AntiAliasing, PinxelAgainstPdftoppm, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

}  // namespace
