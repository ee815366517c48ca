// The raster canvas's own rules: modes, padding, clip handles, fill rules, hostile values, and the
// bitmap it hands back.
#include "pdf/render/graphics/TPDFPinxel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/graphics/bmp_codec.h"
#include "platform/graphics/png_codec.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlue = 0xFF0000FFu;
const TColor blue = RGBColor(0, 0, 255);

platform::Bitmap WhitePage(int size = 40, platform::PixelFormat format = platform::PixelFormat::Bgr24) {
  platform::Bitmap page(size, size, format);
  page.Fill(kWhite);
  return page;
}

TGDIPlusSettings NoSmoothing() {
  TGDIPlusSettings settings;
  settings.flags[0] = false;
  return settings;
}

void Rect(TPDFPinxel& c, double x, double y, double w, double h) {
  c.BeginPath();
  c.MoveTo(x, y);
  c.LineTo(x + w, y);
  c.LineTo(x + w, y + h);
  c.LineTo(x, y + h);
  c.ClosePath();
}

void FillRect(TPDFPinxel& c, double x, double y, double w, double h, TColor color) {
  c.SetFillColor(color);
  Rect(c, x, y, w, h);
  c.FillPath();
}

// A five-pointed star drawn in one stroke; its centre is inside under nonzero, outside under even-odd.
void Star(TPDFPinxel& c) {
  c.MoveTo(20, 2);
  c.LineTo(31, 36);
  c.LineTo(2, 15);
  c.LineTo(38, 15);
  c.LineTo(9, 36);
  c.ClosePath();
}

TEST(TPDFPinxel, AttachingChoosesTheModeAndCopiesTheDrawingBack) {
  for (auto format : {platform::PixelFormat::Bgr24, platform::PixelFormat::Argb32}) {
    platform::Bitmap page = WhitePage(40, format);
    {
      TPDFPinxel canvas;
      EXPECT_EQ(canvas.Mode(), pmNotAttached);
      FillRect(canvas, 0, 0, 10, 10, blue);  // not attached: nothing happens
      EXPECT_TRUE(canvas.AttachCanvas(page, NoSmoothing()));
      EXPECT_EQ(canvas.Mode(), pmFull);
      EXPECT_TRUE(canvas.PNGEncoder.Found());
      EXPECT_TRUE(canvas.BMPEncoder.Found());
      const uint8_t* memory = page.Data();
      FillRect(canvas, 10, 10, 20, 20, blue);
      if (format == platform::PixelFormat::Bgr24) {
        EXPECT_EQ(page.GetPixel(15, 15), kWhite) << "drawn only on the surface until flushed";
      } else {
        EXPECT_EQ(page.GetPixel(15, 15) & 0xFFFFFFu, kBlue & 0xFFFFFFu) << "drawn in the bitmap's own memory";
      }
      canvas.Flush();
      EXPECT_EQ(page.GetPixel(15, 15), kBlue);
      EXPECT_EQ(page.Data(), memory);
      FillRect(canvas, 0, 0, 5, 5, RGBColor(255, 0, 0));
    }  // the canvas copies the rest back when it goes
    EXPECT_EQ(page.GetPixel(2, 2), 0xFFFF0000u);
    EXPECT_EQ(page.GetPixel(35, 35), kWhite);
    EXPECT_EQ(page.Format(), format);
  }
}

// Drawn in place (Argb32) or through a surface of its own (Bgr24), the page is the same picture, and
// an Argb32 page is opaque afterwards whatever Cairo left in its alpha bytes.
TEST(TPDFPinxel, APageDrawnInPlaceMatchesOneCopiedBack) {
  auto draw = [](platform::PixelFormat format) {
    platform::Bitmap page = WhitePage(64, format);
    TPDFPinxel canvas;
    EXPECT_TRUE(canvas.AttachCanvas(page, TGDIPlusSettings{}));
    canvas.SetFillAlpha(0.5);
    FillRect(canvas, 3.3, 4.7, 40.2, 21.9, blue);
    canvas.SetFillAlpha(1);
    canvas.SetBlendMode(1);  // Multiply
    FillRect(canvas, 20.5, 10.25, 30, 30, RGBColor(200, 30, 90));
    canvas.SetBlendMode(0);
    canvas.SetStrokeColor(RGBColor(10, 120, 10));
    canvas.SetLineWidth(2.5);
    canvas.BeginPath();
    Star(canvas);
    canvas.StrokePath();
    canvas.Flush();
    return page;
  };
  const platform::Bitmap copied = draw(platform::PixelFormat::Bgr24), inPlace = draw(platform::PixelFormat::Argb32);
  ASSERT_EQ(inPlace.Format(), platform::PixelFormat::Argb32);
  EXPECT_EQ(inPlace.ConvertTo(platform::PixelFormat::Bgr24), copied);
  EXPECT_FALSE(inPlace.HasTransparency());
  int inked = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) inked += copied.GetPixel(x, y) != kWhite;
  EXPECT_GT(inked, 500);
}

TEST(TPDFPinxel, ATwoPointPathGetsAZeroLengthLineBeforeItIsPainted) {
  platform::Bitmap page = WhitePage();
  TPDFPinxel canvas;
  canvas.AttachCanvas(page, NoSmoothing());
  struct Case {
    const char* name;
    void (*trace)(TPDFPinxel&);
    int before, after;
  };
  const Case cases[] = {
      {"move and line", [](TPDFPinxel& c) { c.MoveTo(5, 5.5), c.LineTo(30, 5.5); }, 2, 3},
      {"line from the current point", [](TPDFPinxel& c) { c.LineTo(30, 30); }, 2, 3},
      {"two lines", [](TPDFPinxel& c) { c.MoveTo(5, 5), c.LineTo(30, 5), c.LineTo(30, 30); }, 3, 3},
      {"a curve", [](TPDFPinxel& c) { c.MoveTo(5, 5), c.CurveTo(10, 0, 20, 0, 30, 5); }, 4, 4},
      {"only a move", [](TPDFPinxel& c) { c.MoveTo(5, 5); }, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    canvas.BeginPath();
    c.trace(canvas);
    EXPECT_EQ(canvas.PathPointCount(), c.before);
    canvas.StrokePath();
    EXPECT_EQ(canvas.PathPointCount(), -1);
    EXPECT_EQ(canvas.EndedPathPointCount(), c.after);
  }
  // The pad changes no pixel: the line is drawn as any line.
  canvas.Flush();
  EXPECT_EQ(page.GetPixel(15, 5), 0xFF000000u);
  EXPECT_EQ(page.GetPixel(15, 9), kWhite);
}

TEST(TPDFPinxel, EveryOperationMovesTheCurrentPointAndPathsNeedBeginPath) {
  platform::Bitmap page = WhitePage();
  TPDFPinxel canvas;
  canvas.MoveTo(3, 3);
  canvas.QuadCurveTo(1, 1, 4, 4);
  EXPECT_EQ(canvas.CurrentPoint(), (TPDFPoint{0, 0})) << "a canvas without a bitmap does nothing";
  canvas.AttachCanvas(page, NoSmoothing());
  canvas.MoveTo(1, 2);
  EXPECT_EQ(canvas.CurrentPoint(), (TPDFPoint{1, 2}));
  canvas.LineTo(3, 4);
  canvas.CurveTo(0, 0, 0, 0, 5, 6);
  EXPECT_EQ(canvas.CurrentPoint(), (TPDFPoint{5, 6}));
  canvas.QuadCurveTo(0, 0, 7, 8);
  EXPECT_EQ(canvas.CurrentPoint(), (TPDFPoint{7, 8}));
  canvas.SetFillColor(blue);
  canvas.FillPath();  // no path was begun: nothing to fill
  canvas.Flush();
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(page.GetPixel(x, y), kWhite) << x << "," << y;
}

TEST(TPDFPinxel, TheFillRuleOfAnOpenPathChangesAtOnce) {
  struct Case {
    const char* name;
    int atBegin, whileOpen;
    uint32_t centre;
  };
  const Case cases[] = {
      {"nonzero", 1, 0, kBlue},
      {"even-odd", 2, 0, kWhite},
      {"nonzero turned even-odd", 1, 2, kWhite},
      {"even-odd turned nonzero", 2, 1, kBlue},
      {"no rule given is even-odd", 0, 0, kWhite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::Bitmap page = WhitePage();
    TPDFPinxel canvas;
    canvas.AttachCanvas(page, NoSmoothing());
    canvas.SetFillColor(blue);
    if (c.atBegin) canvas.SetFillRule(c.atBegin);
    canvas.BeginPath();
    Star(canvas);
    if (c.whileOpen) canvas.SetFillRule(c.whileOpen);
    canvas.FillPath();
    canvas.Flush();
    EXPECT_EQ(page.GetPixel(20, 20), c.centre);
    EXPECT_EQ(page.GetPixel(20, 8), kBlue);  // a point of the star is inside under both rules
  }
}

TEST(TPDFPinxel, ClipHandlesAreMadeOnlyWhenTheClipChanged) {
  platform::Bitmap page = WhitePage();
  TPDFPinxel canvas;
  canvas.AttachCanvas(page, NoSmoothing());
  const TPDFClipRegion none = canvas.SaveClip();
  EXPECT_NE(none, 0u);
  EXPECT_EQ(canvas.SaveClip(), none) << "unchanged clip: the same handle";

  Rect(canvas, 0, 0, 20, 40);
  canvas.Clip(1);
  EXPECT_EQ(canvas.SaveClip(), none + 1) << "a pending clip counts as a change";
  canvas.EndPath();
  const TPDFClipRegion left = canvas.SaveClip();
  EXPECT_EQ(left, none + 2) << "and again when it takes effect";
  EXPECT_EQ(canvas.SaveClip(), left);

  FillRect(canvas, 0, 0, 40, 40, blue);
  canvas.RestoreClip(left);  // already current: nothing changes
  canvas.RestoreClip(none);
  FillRect(canvas, 30, 30, 10, 10, RGBColor(255, 0, 0));
  canvas.RestoreClip(left);
  FillRect(canvas, 0, 30, 40, 10, RGBColor(0, 255, 0));
  canvas.RestoreClip(12345);  // not a handle of this canvas: the clip stays
  FillRect(canvas, 0, 0, 40, 5, RGBColor(0, 0, 0));
  canvas.Flush();
  EXPECT_EQ(page.GetPixel(10, 10), kBlue);
  EXPECT_EQ(page.GetPixel(30, 10), kWhite);
  EXPECT_EQ(page.GetPixel(35, 35), 0xFFFF0000u);
  EXPECT_EQ(page.GetPixel(10, 35), 0xFF00FF00u);
  EXPECT_EQ(page.GetPixel(10, 2), 0xFF000000u);
  EXPECT_EQ(page.GetPixel(30, 2), kWhite);
}

// Glyph masks are painted only through clips of whole-pixel rectangles: through any other clip Cairo
// composites by an image of the clip, and a rectangle given as a path that starts mid-edge (split at a
// fraction of a row) leaves a faint line across everything painted through it.
TEST(TPDFPinxel, OnlyWholePixelRectangleClipsCountAsRegions) {
  platform::Bitmap page = WhitePage(40);
  TPDFPinxel canvas;
  canvas.AttachCanvas(page, TGDIPlusSettings{});
  EXPECT_TRUE(canvas.ClipIsRegion()) << "no clip";
  const TPDFClipRegion none = canvas.SaveClip();
  Rect(canvas, 2, 3, 30, 30);
  canvas.Clip(1);
  canvas.EndPath();
  EXPECT_TRUE(canvas.ClipIsRegion()) << "a whole-pixel rectangle";
  const TPDFClipRegion whole = canvas.SaveClip();
  canvas.BeginPath();  // the same rectangle's left edge split at y = 10.6, at fractional rows
  canvas.MoveTo(2, 10.6);
  canvas.LineTo(2, 3.25);
  canvas.LineTo(32, 3.25);
  canvas.LineTo(32, 32.5);
  canvas.LineTo(2, 32.5);
  canvas.ClosePath();
  canvas.Clip(1);
  canvas.EndPath();
  EXPECT_FALSE(canvas.ClipIsRegion());
  canvas.RestoreClip(whole);
  EXPECT_TRUE(canvas.ClipIsRegion()) << "asked again after a restore";
  canvas.RestoreClip(none);
  canvas.BeginPath();
  Star(canvas);
  canvas.Clip(1);
  canvas.EndPath();
  EXPECT_FALSE(canvas.ClipIsRegion()) << "a path";
}

TEST(TPDFPinxel, ALongRunOfClipsIsKeptAndLetGoWithoutHarm) {
  platform::Bitmap page = WhitePage();
  {
    TPDFPinxel canvas;
    canvas.AttachCanvas(page, NoSmoothing());
    const TPDFClipRegion none = canvas.SaveClip();
    TPDFClipRegion last = 0;
    for (int i = 0; i < 200000; ++i) {
      Rect(canvas, 0, 0, 40 - (i % 20), 40);
      canvas.Clip(1);
      canvas.EndPath();
      if (i % 1000 == 0) last = canvas.SaveClip();
    }
    canvas.RestoreClip(last);
    FillRect(canvas, 0, 0, 40, 40, blue);
    canvas.RestoreClip(none);
    FillRect(canvas, 30, 30, 10, 10, RGBColor(255, 0, 0));
  }
  EXPECT_EQ(page.GetPixel(10, 10), kBlue);
  EXPECT_EQ(page.GetPixel(25, 10), kWhite);
  EXPECT_EQ(page.GetPixel(35, 35), 0xFFFF0000u);
}

TEST(TPDFPinxel, RestoringAClipKeepsThePathBeingBuilt) {
  platform::Bitmap page = WhitePage();
  TPDFPinxel canvas;
  canvas.AttachCanvas(page, NoSmoothing());
  const TPDFClipRegion none = canvas.SaveClip();
  Rect(canvas, 0, 0, 10, 10);
  canvas.Clip(1);
  canvas.EndPath();
  canvas.SaveClip();
  canvas.SetFillColor(blue);
  Rect(canvas, 20, 20, 10, 10);
  canvas.RestoreClip(none);
  canvas.FillPath();
  canvas.Flush();
  EXPECT_EQ(page.GetPixel(25, 25), kBlue);
}

TEST(TPDFPinxel, CapsAndJoinsOutsideTheirRangeDrawAsButtAndMiter) {
  auto draw = [](int cap, int join) {
    platform::Bitmap page = WhitePage();
    TPDFPinxel canvas;
    canvas.AttachCanvas(page, NoSmoothing());
    canvas.SetLineWidth(8);
    canvas.SetLineCap(cap);
    canvas.SetLineJoin(join);
    canvas.BeginPath();
    canvas.MoveTo(8, 30);
    canvas.LineTo(20, 10);
    canvas.LineTo(32, 30);
    canvas.StrokePath();
    canvas.Flush();
    return page;
  };
  const platform::Bitmap plain = draw(0, 0);
  EXPECT_EQ(draw(7, 5), plain);
  EXPECT_EQ(draw(-1, -3), plain);
  EXPECT_NE(draw(1, 0), plain);
  EXPECT_NE(draw(0, 1), plain);
}

TEST(TPDFPinxel, HostileValuesNeitherCrashNorStopLaterDrawing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  platform::Bitmap page = WhitePage();
  TPDFPinxel canvas;
  canvas.AttachCanvas(page, TGDIPlusSettings{});
  canvas.SetLineWidth(nan);
  canvas.SetMiterLimit(-inf);
  canvas.SetFillAlpha(nan);
  canvas.SetStrokeAlpha(7);
  for (const TPDFDashArray& dash : {TPDFDashArray{0, 0}, TPDFDashArray{-1, 2}, TPDFDashArray{1e30f, 1},
                                    TPDFDashArray{std::numeric_limits<float>::quiet_NaN()}}) {
    canvas.SetDash(dash, nan);
    canvas.BeginPath();
    canvas.MoveTo(nan, 3);
    canvas.LineTo(1e300, -1e300);
    canvas.CurveTo(inf, 0, 0, inf, 5, 5);
    canvas.LineTo(-1e12, 20);
    canvas.QuadCurveTo(3e9, 3e9, 10, 10);
    canvas.FillStrokePath();
  }
  const std::string png = platform::EncodePng(WhitePage(4));
  EXPECT_FALSE(canvas.DrawImageStreamPoints(png, 0, 0, nan, 0, 0, 10));
  EXPECT_FALSE(canvas.DrawImageStreamPoints(png, 0, 0, 1e300, 0, 0, 1e300));
  EXPECT_TRUE(canvas.DrawImageStreamPoints(png, 0, 0, 10, 10, 20, 20)) << "a picture on a line covers nothing";
  EXPECT_FALSE(canvas.DrawImageStreamColorKey(png, 0, 0, 0, 10, 0, 0, 10, 4, 0, 0));

  canvas.SetLineWidth(1);
  canvas.SetFillAlpha(1);
  canvas.SetDash({}, 0);
  canvas.SetFillRule(1);
  FillRect(canvas, 30, 30, 10, 10, blue);
  canvas.Flush();
  EXPECT_EQ(page.GetPixel(35, 35), kBlue) << "the canvas still draws";
}

TEST(TPDFPinxel, APictureThatCannotBeDecodedIsReported) {
  platform::Bitmap page = WhitePage();
  TPDFPinxel canvas;
  canvas.AttachCanvas(page, TGDIPlusSettings{});
  std::string truncated = platform::EncodePng(WhitePage(8));
  truncated.resize(truncated.size() / 2);
  for (const std::string& bytes : {std::string(), std::string("not a picture"), truncated}) {
    EXPECT_FALSE(canvas.DrawImageStream(bytes, true, 0, 0, 10, 10));
    EXPECT_FALSE(canvas.LastError().empty());
    EXPECT_FALSE(canvas.DrawImageStreamPoints(bytes, 0, 0, 10, 0, 0, 10));
    EXPECT_FALSE(canvas.DrawImageStreamColorKey(bytes, 4, 0, 0, 10, 0, 0, 10, 4, 0, 0));
    std::string out = "kept";
    EXPECT_FALSE(canvas.ConvertImageStream(bytes, out, canvas.PNGEncoder));
    EXPECT_EQ(out, "kept");
  }
}

TEST(TPDFPinxel, PicturesLandInTheirRectangleAndParallelogram) {
  platform::Bitmap picture(2, 2, platform::PixelFormat::Bgr24);
  picture.SetPixel(0, 0, 0xFFFF0000u);
  picture.SetPixel(1, 0, 0xFF00FF00u);
  picture.SetPixel(0, 1, 0xFF0000FFu);
  picture.SetPixel(1, 1, 0xFF000000u);
  const std::string bmp = platform::EncodeBmp(picture);

  struct Case {
    const char* name;
    bool (*draw)(TPDFPinxel&, const std::string&);
    // Where the picture's red, green, blue and black pixels should land.
    int red[2], green[2], blueAt[2], black[2];
  };
  const Case cases[] = {
      {"rectangle",
       [](TPDFPinxel& c, const std::string& s) { return c.DrawImageStream(s, false, 10, 10, 20, 20); },
       {15, 15},
       {25, 15},
       {15, 25},
       {25, 25}},
      {"turned a quarter (upper-left corner at the top right)",
       [](TPDFPinxel& c, const std::string& s) { return c.DrawImageStreamPoints(s, 30, 10, 30, 30, 10, 10); },
       {25, 15},
       {25, 25},
       {15, 15},
       {15, 25}},
      {"mirrored",
       [](TPDFPinxel& c, const std::string& s) { return c.DrawImageStreamPoints(s, 30, 10, 10, 10, 30, 30); },
       {25, 15},
       {15, 15},
       {25, 25},
       {15, 25}},
      {"graphic onto a parallelogram",
       [](TPDFPinxel& c, const std::string& s) {
         return c.DrawGraphic(platform::DecodeBmp(s), 10, 10, 30, 10, 10, 30);
       },
       {15, 15},
       {25, 15},
       {15, 25},
       {25, 25}},
      {"bitmap drawn upside down",
       [](TPDFPinxel& c, const std::string& s) { return c.DrawBitmap(platform::DecodeBmp(s), 10, 30, 20, -20); },
       {15, 25},
       {25, 25},
       {15, 15},
       {25, 15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::Bitmap page = WhitePage();
    TPDFPinxel canvas;
    canvas.AttachCanvas(page, NoSmoothing());  // whole source pixels, so colours can be compared exactly
    ASSERT_TRUE(c.draw(canvas, bmp)) << canvas.LastError();
    canvas.Flush();
    EXPECT_EQ(page.GetPixel(c.red[0], c.red[1]), 0xFFFF0000u);
    EXPECT_EQ(page.GetPixel(c.green[0], c.green[1]), 0xFF00FF00u);
    EXPECT_EQ(page.GetPixel(c.blueAt[0], c.blueAt[1]), 0xFF0000FFu);
    EXPECT_EQ(page.GetPixel(c.black[0], c.black[1]), 0xFF000000u);
    EXPECT_EQ(page.GetPixel(5, 5), kWhite);
    EXPECT_EQ(page.GetPixel(35, 35), kWhite);
  }
}

TEST(TPDFPinxel, PicturesAreSmoothedOnlyWhenTheImageQualityIsKept) {
  platform::Bitmap picture(2, 1, platform::PixelFormat::Bgr24);
  picture.SetPixel(0, 0, 0xFF000000u);
  picture.SetPixel(1, 0, kWhite);
  const std::string png = platform::EncodePng(picture);
  struct Case {
    bool antiAlias, keep, smooth;
  };
  for (const Case& c : {Case{true, false, false}, Case{true, true, true}, Case{false, true, false}}) {
    SCOPED_TRACE(testing::Message() << "anti-aliasing " << c.antiAlias << ", quality kept " << c.keep);
    platform::Bitmap page = WhitePage();
    TGDIPlusSettings settings;
    settings.flags[0] = c.antiAlias;
    settings.flags[3] = c.keep;
    TPDFPinxel canvas;
    canvas.AttachCanvas(page, settings);
    ASSERT_TRUE(canvas.DrawImageStreamPoints(png, 0, 0, 40, 0, 0, 40));
    canvas.Flush();
    int greys = 0;
    for (int x = 0; x < 40; ++x) {
      const uint32_t c = page.GetPixel(x, 20);
      greys += c != 0xFF000000u && c != kWhite;
    }
    EXPECT_EQ(greys > 4, c.smooth) << greys << " grey pixels";
  }
}

TEST(TPDFPinxel, TheColourKeyTakesEveryColourBetweenItsBounds) {
  platform::Bitmap picture(3, 1, platform::PixelFormat::Bgr24);
  picture.SetPixel(0, 0, 0xFF102030u);
  picture.SetPixel(1, 0, 0xFF183038u);
  picture.SetPixel(2, 0, 0xFF193038u);  // red just above the bounds
  platform::Bitmap page = WhitePage(30);
  TPDFPinxel canvas;
  canvas.AttachCanvas(page, TGDIPlusSettings{});
  ASSERT_TRUE(
      canvas.DrawImageStreamColorKey(platform::EncodePng(picture), 3, 0, 0, 30, 0, 0, 10, 1, 0xFF102030u, 0xFF183838u));
  canvas.Flush();
  EXPECT_EQ(page.GetPixel(5, 5), kWhite);
  EXPECT_EQ(page.GetPixel(15, 5), kWhite);
  EXPECT_EQ(page.GetPixel(25, 5), 0xFF193038u);
}

TEST(TPDFPinxel, PlainModeRoundsToWholePixelsAndLeavesOutWhatItCannotDo) {
  platform::Bitmap page = WhitePage();
  TPDFPinxel canvas;
  canvas.SetCanvas(page);
  EXPECT_EQ(canvas.Mode(), pmPlain);
  canvas.SetFillAlpha(0.25);
  FillRect(canvas, 9.6, 9.6, 10.8, 10.8, blue);  // 10..20 after rounding, opaque
  Rect(canvas, 0, 0, 5, 5);
  canvas.Clip(1);
  canvas.EndPath();
  EXPECT_EQ(canvas.SaveClip(), 0u);
  FillRect(canvas, 30, 30, 5, 5, blue);  // no clip in plain mode
  EXPECT_FALSE(canvas.DrawGraphic(WhitePage(4), 0, 0, 40, 0, 0, 40));
  EXPECT_FALSE(canvas.DrawImageStreamPoints(platform::EncodePng(WhitePage(4)), 0, 0, 40, 0, 0, 40));
  std::string out;
  EXPECT_FALSE(
      canvas.ConvertImageStream(platform::EncodeBmp(WhitePage(4)), out, TPDFImageEncoder{platform::ImageFormat::Png}));
  canvas.Flush();
  EXPECT_EQ(page.GetPixel(10, 10), kBlue);
  EXPECT_EQ(page.GetPixel(19, 19), kBlue);
  EXPECT_EQ(page.GetPixel(9, 9), kWhite);
  EXPECT_EQ(page.GetPixel(20, 20), kWhite);
  EXPECT_EQ(page.GetPixel(32, 32), kBlue);
}

}  // namespace
