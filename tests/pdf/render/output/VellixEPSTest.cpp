/*
 * Checks the EPS text that TPDFEPSExport builds by comparing its lines with literal expected ones,
 * without rendering anything. After Start, a test issues drawing calls and reads the result
 * through Body, which skips the fixed head, or Count, which looks for one whole line anywhere. The
 * exporter carries state between calls (the colour last written, the saved graphics states, the
 * images already defined), so the order of calls in a test is part of what it checks. Finish is
 * called where the closing line or the custom colour comments are needed.
 */
#include "pdf/render/output/VellixEPS.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../graphics/ReferenceRender.h"
#include "EpsScript.h"
#include "pdf/core/objects/VellixASCII85.h"
#include "pdf/core/objects/VellixFlate.h"
#include "pdf/core/objects/VellixStreams.h"

namespace {

std::vector<std::string> Body(const TPDFEPSExport& eps) {
  std::vector<std::string> lines;
  // The head that Start writes is 25 lines: five comment lines, the library's start marker, 18
  // definitions and its end marker. A change to the prolog must change this number too. Custom
  // colour comments would also shift the body.
  for (int32_t i = 25; i < eps.Lines().GetCount(); ++i) lines.push_back(eps.Lines().Get(i));
  return lines;
}

int Count(const TPDFEPSExport& eps, const std::string& line) {
  int count = 0;
  // The comparison adds 1 for a line equal as a whole, so a text that is merely part of a longer
  // line is not counted.
  for (int32_t i = 0; i < eps.Lines().GetCount(); ++i) count += eps.Lines().Get(i) == line;
  return count;
}

platform::Bitmap Checker(int width, int height, uint32_t a, uint32_t b) {
  platform::Bitmap picture(width, height, platform::PixelFormat::Bgr24);
  // Blocks are 2 x 2 pixels and the top left one has colour b: pixel (0, 0) gives 0 and so b,
  // pixel (2, 0) gives 1 and so a. The image test relies on this order.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture.SetPixel(x, y, ((x / 2 + y / 2) % 2) ? a : b);
  return picture;
}

TEST(EPSExport, HeaderAndPrologLineByLine) {
  TPDFEPSExport eps;
  eps.Start(0, 0, 595.3, 841.9);
  eps.Finish();
  const std::string text = eps.Text();
  const std::string expected =
      "%!PS-Adobe-3.0 EPSF-3.0\r\n%%BoundingBox: 0 0 595 842\r\n%%Creator: (Vellix PDF Library DVer)\r\n"
      "%%DocumentProcessColors: (Cyan) (Magenta) (Yellow) (Black)\r\n%%EndComments\r\n%%VellixLibrary-Start\r\n"
      "/c { curveto } def\r\n/cm { concat } def\r\n/cp { currentpoint } def\r\n/f { fill } def\r\n"
      "/f* { eofill } def\r\n/h { closepath } def\r\n/j { setlinejoin } def\r\n/J { setlinecap } def\r\n"
      "/l { lineto } def\r\n/m { moveto } def\r\n/M { setmiterlimit } def\r\n/n { newpath } def\r\n"
      "/q { gsave } def\r\n/Q { grestore } def\r\n/s { stroke } def\r\n/w { setlinewidth } def\r\n"
      "/W { clip } def\r\n/W* { eoclip } def\r\n%%VellixLibrary-End\r\n%%EOF\r\n";
  EXPECT_EQ(text, expected);
  // Halves round to even; a new start forgets the earlier page.
  eps.Start(0.5, 1.5, 2.5, -0.5);
  // The last value, -0.5, must come out as "0" without a minus sign.
  EXPECT_EQ(eps.Lines().Get(1), "%%BoundingBox: 0 2 2 0");
  // One line fewer than after Finish above: the old %%EOF is gone and nothing was appended to the
  // earlier text.
  EXPECT_EQ(eps.Lines().GetCount(), 25);
}

TEST(EPSExport, CommandLines) {
  TPDFEPSExport eps;
  eps.Start(0, 0, 100, 100);
  // Numbers keep at most four decimals and lose trailing zeros: 0.123456 becomes 0.1235, and 1e-6
  // further down becomes 0 rather than an exponent.
  const double matrix[6] = {1, 0, 0, -1, 0.123456, 792};
  eps.Concat(matrix);
  eps.SetLineCap(1);
  eps.SetLineJoin(2);
  eps.SetLineWidth(0.5);
  eps.SetMiterLimit(10);
  eps.NewPath();
  eps.MoveToPoint(1.25, -3);
  eps.LineToPoint(1e-6, 2);
  // PostScript's curveto takes three points. Here "cp" pushes the current point as the first
  // control point, while CurveToEnd repeats its end point, 7 8, as the second one.
  eps.CurveFromCurrent(1, 2, 3, 4);
  eps.CurveToEnd(5, 6, 7, 8);
  eps.ClosePathCommand();
  // True selects the even-odd rule, the starred operator, for clips and fills alike.
  eps.ClipCommand(true);
  eps.ClipCommand(false);
  eps.FillCommand(true);
  // PostScript has no notation for these values, so a coordinate that is not finite is written as
  // 0.
  eps.MoveToPoint(NAN, INFINITY);
  EXPECT_EQ(Body(eps),
            (std::vector<std::string>{"[ 1 0 0 -1 0.1235 792 ] cm", "1 J", "2 j", "0.5 w", "10 M", "n", "1.25 -3 m",
                                      "0 2 l", "cp 1 2 3 4 c", "5 6 7 8 7 8 c", "h", "W*", "W", "f*", "0 0 m"}));
}

TEST(EPSExport, CanvasOperationsAndQuadraticCurves) {
  TPDFEPSExport eps;
  eps.Start(0, 0, 100, 100);
  // Calling through the base class reaches the exporter's overrides, the way a drawing routine
  // that knows just the canvas would.
  TPDFGenericCanvas& canvas = eps;
  canvas.BeginPath();
  canvas.MoveTo(0, 0);
  // Control points 0 + (30 - 0) * 2/3 = 20 and 30 + (60 - 30) / 3 = 40 (x); 0 + 60 * 2/3, 60 + 0 (y).
  canvas.QuadCurveTo(30, 60, 60, 60);
  canvas.LineTo(60, 0);
  canvas.CurveTo(1, 2, 3, 4, 5, 6);
  // Depends on the current point being the end of the CurveTo before it. From 5 6 each control
  // point stays 5 6; from the older point 60 0 the first x would be 60 - 55 * 2/3, about 23.3.
  canvas.QuadCurveTo(5, 6, 5, 6);
  canvas.ClosePath();
  canvas.FillPath();
  canvas.StrokePath();
  // The exporter declines a picture given this way, and the expected body shows that it writes no
  // line for it.
  EXPECT_FALSE(canvas.DrawGraphic(platform::Bitmap(2, 2, platform::PixelFormat::Bgr24), 0, 0, 1, 0, 0, 1));
  EXPECT_EQ(Body(eps), (std::vector<std::string>{"n", "0 0 m", "20 40 40 60 60 60 c", "60 0 l", "1 2 3 4 5 6 c",
                                                 "5 6 5 6 5 6 c", "h", "q", "f", "Q", "s"}));
}

TEST(EPSExport, ColoursAreWrittenOnlyWhenTheyChange) {
  struct Step {
    char op;  // c colour, q, Q, f fill
    const char* colour;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> body;
  } cases[] = {
      {"first colour always, repeat never",
       {{'c', "0 setgray"}, {'f', ""}, {'c', "0 setgray"}, {'f', ""}},
       {"0 setgray", "f", "f"}},
      {"restore brings back the saved colour",
       {{'c', "1 0 0 setrgbcolor"},
        {'q', ""},
        {'c', "0 0 1 setrgbcolor"},
        {'Q', ""},
        {'c', "1 0 0 setrgbcolor"},
        {'c', "0 0 1 setrgbcolor"}},
       {"1 0 0 setrgbcolor", "q", "0 0 1 setrgbcolor", "Q", "0 0 1 setrgbcolor"}},
      {"an unbalanced restore keeps the colour",
       {{'c', "0.5 setgray"}, {'Q', ""}, {'c', "0.5 setgray"}},
       {"0.5 setgray", "Q"}},
  };
  for (const Case& c : cases) {
    TPDFEPSExport eps;
    eps.Start(0, 0, 10, 10);
    for (const Step& step : c.steps) {
      if (step.op == 'c') eps.SetColor(step.colour);
      if (step.op == 'q') eps.SaveGState();
      // A restore must also restore the remembered colour: after q, blue, Q the interpreter is
      // back at red, so setting red writes nothing and blue is written again. With no saved state
      // the Q is still written and the remembered colour stays.
      if (step.op == 'Q') eps.RestoreGState();
      if (step.op == 'f') eps.FillCommand(false);
    }
    EXPECT_EQ(Body(eps), c.body) << c.name;
  }
}

// PostScript's fill discards the current path, so a stroke of the same path needs the fill wrapped
// in q and Q. That need is known just when the stroke arrives, possibly after a colour change, and
// the wrap must enclose the fill alone, or Q would undo the new colour.
TEST(EPSExport, FillThenStrokeKeepsThePath) {
  TPDFEPSExport eps;
  eps.Start(0, 0, 10, 10);
  eps.NewPath();
  eps.MoveToPoint(1, 1);
  eps.LineToPoint(5, 5);
  eps.SetColor("1 0 0 setrgbcolor");
  eps.FillCommand(false);
  eps.SetColor("0 0 1 setrgbcolor");
  eps.StrokeCommand();
  // A fill on its own, then a stroke of a new path, stay as they are.
  eps.NewPath();
  eps.FillCommand(true);
  eps.NewPath();
  eps.StrokeCommand();
  EXPECT_EQ(Body(eps), (std::vector<std::string>{"n", "1 1 m", "5 5 l", "1 0 0 setrgbcolor", "q", "f", "Q",
                                                 "0 0 1 setrgbcolor", "s", "n", "f*", "n", "s"}));
}

TEST(EPSExport, CustomColoursAreListedOnceInTheComments) {
  TPDFEPSExport eps;
  eps.Start(0, 0, 10, 10);
  const std::string gold = "0 0.2 0.9 0.1 (Gold) findcmykcustomcolor 1 setcustomcolor";
  const std::string blue = "1 0.5 0 0 (Deep Blue) findcmykcustomcolor 0.5 setcustomcolor";
  eps.SetColor(gold);
  eps.SetColor("0 setgray");
  eps.SetColor(gold);
  eps.SetColor(blue);
  eps.Finish();
  const TVellixStringList& lines = eps.Lines();
  // The custom colour comments go in ahead of %%EndComments, which moves from index 4 to 8. A
  // "%%+" line continues the keyword above it.
  EXPECT_EQ(lines.Get(4), "%%DocumentCustomColors: (Gold)");
  EXPECT_EQ(lines.Get(5), "%%+ (Deep Blue)");
  EXPECT_EQ(lines.Get(6), "%%CMYKCustomColor: 0 0.2 0.9 0.1 (Gold)");
  EXPECT_EQ(lines.Get(7), "%%+ 1 0.5 0 0 (Deep Blue)");
  EXPECT_EQ(lines.Get(8), "%%EndComments");
  // Gold is written again because the grey came between, yet its name is listed once.
  EXPECT_EQ(Count(eps, gold), 2);
  EXPECT_EQ(lines.Get(lines.GetCount() - 1), "%%EOF");
}

TEST(EPSExport, ImageDataOnceAndMaskRowsInWholeBytes) {
  TPDFEPSExport eps;
  eps.Start(0, 0, 10, 10);
  const platform::Bitmap picture =
      Checker(9, 4, platform::MakeArgb(255, 255, 0, 0), platform::MakeArgb(255, 0, 0, 255));
  platform::Bitmap mask(9, 4, platform::PixelFormat::Bgr24);
  mask.Fill(platform::MakeArgb(255, 255, 255, 255));
  mask.SetPixel(8, 3, platform::MakeArgb(255, 0, 0, 0));
  eps.DrawImage(picture, &mask, "12 0 R");
  eps.SetColor("0.5 setgray");
  eps.DrawImage(picture, &mask, "12 0 R");
  eps.DrawImage(picture, nullptr, "Inline345");

  EXPECT_EQ(Count(eps, "/datastreamfor12#200#20R exch def"), 1);
  EXPECT_EQ(Count(eps, "/maskstreamfor12#200#20R exch def"), 1);
  // Both draws share one set of definitions, so the data is stored once; the mask's stream is
  // rewound for each draw because reading it uses it up.
  EXPECT_EQ(Count(eps, "MaskedImageDictionaryfor12#200#20R image"), 2);
  EXPECT_EQ(Count(eps, "maskstreamfor12#200#20R resetfile"), 2);
  EXPECT_EQ(Count(eps, "ImageDataDictionaryforInline345 image"), 1);
  // The matrix maps the unit square to samples with the top row first: y = 1 gives -4 + 4 = row 0,
  // y = 0 gives 4.
  EXPECT_EQ(Count(eps, "/ImageMatrix [ 9 0 0 -4 0 4 ] def"), 3) << "image and mask of the first, the inline one";
  EXPECT_EQ(Count(eps, "/Width 9 def"), 3);
  // The reversed range belongs to the mask: its white pixels, stored as 1 bits, let the picture
  // through.
  EXPECT_EQ(Count(eps, "/Decode [ 1 0 ] def"), 1);
  // The colour space of a second draw is set again, and the colour after it is written again.
  EXPECT_EQ(Count(eps, "/DeviceRGB setcolorspace"), 3);
  EXPECT_EQ(Count(eps, "0.5 setgray"), 1);

  // The mask's data: 2 bytes per row of 9 pixels, the last pixel of the last row black.
  const TVellixStringList& lines = eps.Lines();
  // A data line stands directly before the line that names its stream, hence i - 1; the picture's
  // data follows four lines after the mask's.
  int32_t maskData = -1;
  for (int32_t i = 0; i < lines.GetCount(); ++i)
    if (lines.Get(i) == "/maskstreamfor12#200#20R exch def") maskData = i - 1;
  ASSERT_GT(maskData, 0);
  const std::string rows = FlateDecompressStr(ASCII85DecodeStr(lines.Get(maskData)));
  // Nine white pixels are FF and then 80, the ninth bit padded with zeros; the black last pixel
  // makes the final byte 00. The explicit length keeps that zero byte in the string.
  EXPECT_EQ(rows, std::string("\xFF\x80\xFF\x80\xFF\x80\xFF\x00", 8));
  // The picture's data: red, green, blue from the top row.
  const std::string rgb = FlateDecompressStr(ASCII85DecodeStr(lines.Get(maskData + 4)));
  // Rows are packed without padding: 9 * 4 * 3 = 108 bytes. Offset 6 is the third pixel, the first
  // of the red block.
  ASSERT_EQ(rgb.size(), 9u * 4 * 3);
  EXPECT_EQ(rgb.substr(0, 3), std::string("\x00\x00\xFF", 3));
  EXPECT_EQ(rgb.substr(6, 3), std::string("\xFF\x00\x00", 3));
}

TEST(EPSExport, IdentifiersCannotLeaveTheName) {
  EXPECT_EQ(TPDFEPSExport::NamePart("7.0.R"), "7.0.R");
  // A space or parenthesis would end a PostScript name, so such characters become # and two hex
  // digits. The # itself is escaped as well, which keeps different identifiers from giving the
  // same name.
  EXPECT_EQ(TPDFEPSExport::NamePart("x) quit ("), "x#29#20quit#20#28");
  EXPECT_EQ(TPDFEPSExport::NamePart("a/b%c#"), "a#2Fb#25c#23");
}

}  // namespace
