// Shadings and pattern colours drawn by the page renderer, judged against MuPDF (`mutool draw`), once
// Poppler (`pdftoppm`), at 150 dpi; broken shadings paint nothing; patterns that draw themselves end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "judges.h"
#include "pdf/render/interpreter/VellixRenderer.h"
#include "pdf_builder.h"
#include "platform/graphics/png_codec.h"
#include "test_env.h"
#include "tests/pdf/render/graphics/ReferenceRender.h"
#include "tests/pdf/render/render_test_objects.h"

namespace {

// An object of a fixture: a dictionary (data empty, not a stream) or a stream; entries are written
// without the enclosing "<<" and ">>".
struct FixtureObject {
  int number;
  std::string entries;
  std::string data = {};
  bool stream = false;
};

struct Fixture {
  const char* name;
  std::string resources;  // inside the page's /Resources dictionary
  std::string content;
  std::vector<FixtureObject> objects;  // numbered from 5
  // Judged by pdftoppm instead: MuPDF places the cells of a sheared pattern differently from Poppler
  // and from us (Poppler and MuPDF disagree by 22 dB on that fixture).
  bool byPdftoppm = false;
};

// 192 points are 400 pixels at 150 dpi, and every multiple of 12 points a whole pixel: clip edges then
// fall between pixels, where the tools agree (MuPDF widens a clip's partial pixels to whole ones).
constexpr const char* kPage = "/MediaBox [0 0 192 192]";

FixtureObject Stream(int number, std::string entries, std::string data) {
  return {number, std::move(entries), std::move(data), true};
}

std::string FixturePdf(const Fixture& f) {
  testpdf::PdfBuilder builder;
  builder.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  builder.Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.Add(3, std::string("<< /Type /Page /Parent 2 0 R ") + kPage + " /Resources << " + f.resources +
                     " >> /Contents 4 0 R >>");
  builder.Add(4, testpdf::StreamBody(f.content));
  for (const FixtureObject& o : f.objects)
    builder.Add(o.number, o.stream ? testpdf::StreamBody(o.data, o.entries) : "<< " + o.entries + " >>");
  return builder.Build();
}

struct Rendered {
  TPDFFontCollection fonts;
  rendertest::Objects objects;
  TVellixRenderer renderer{fonts};
};

void Render(Rendered& r, const Fixture& f, TPDFRenderKind kind = rkBitmap) {
  r.objects.Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  r.objects.Stream("<< >>", f.content, 4);
  for (const FixtureObject& o : f.objects) {
    if (o.stream)
      r.objects.Stream("<< " + o.entries + " >>", o.data, o.number);
    else
      r.objects.Add(o.number, "<< " + o.entries + " >>");
  }
  r.renderer.page =
      PDFCast<TPDFDictionary>(r.objects.Add(3, std::string("<< /Type /Page /Parent 2 0 R ") + kPage +
                                                   " /Resources << " + f.resources + " >> /Contents 4 0 R >>"));
  r.renderer.resolution = 150;
  r.renderer.outputKind = kind;
  r.renderer.RenderPage();
}

platform::Bitmap MutoolAt150(const std::string& pdf) {
  testenv::TempDir dir;
  testenv::WriteFile(dir / "in.pdf", pdf);
  const testenv::JudgeResult result = testenv::RunJudge(
      {"mutool", "draw", "-q", "-r", "150", "-o", (dir / "out.png").string(), (dir / "in.pdf").string()});
  if (result.exitCode != 0) {
    ADD_FAILURE() << "mutool failed: " << result.Output();
    return {};
  }
  return platform::DecodePng(testenv::ReadFile(dir / "out.png")).ConvertTo(platform::PixelFormat::Bgr24);
}

// Functions shared by the fixtures: red to blue (RGB), a stitching of red-yellow and yellow-blue, and
// red to a pale blue.
const FixtureObject kRedToBlue{20, "/FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1"};
const FixtureObject kStitched{
    21, "/FunctionType 3 /Domain [0 1] /Bounds [0.4] /Encode [0 1 0 1] /Functions [22 0 R 23 0 R]"};
const FixtureObject kRedYellow{22, "/FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [1 1 0] /N 1"};
const FixtureObject kYellowBlue{23, "/FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 0.2 1] /N 2"};
const FixtureObject kRedToPale{24, "/FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0.75 0.8 1] /N 1"};

platform::Bitmap PdftoppmAt150(const std::string& pdf) {
  testenv::TempDir dir;
  testenv::WriteFile(dir / "in.pdf", pdf);
  const testenv::JudgeResult result = testenv::RunJudge(
      {"pdftoppm", "-r", "150", "-png", "-singlefile", (dir / "in.pdf").string(), (dir / "out").string()});
  if (result.exitCode != 0) {
    ADD_FAILURE() << "pdftoppm failed: " << result.Output();
    return {};
  }
  return platform::DecodePng(testenv::ReadFile(dir / "out.png")).ConvertTo(platform::PixelFormat::Bgr24);
}

std::vector<Fixture> JudgedFixtures() {
  const std::string shading = "/Shading << /Sh0 5 0 R >>";
  return {
      {"axial",
       shading,
       "q 12 24 168 144 re W n /Sh0 sh Q",
       {{5, "/ShadingType 2 /ColorSpace /DeviceRGB /Coords [30 40 170 120] /Function 21 0 R"},
        kStitched,
        kRedYellow,
        kYellowBlue}},
      {"axial extended at its start only, in a turned space",
       shading,
       "q 1 0 0 RG 4 w 12 12 168 168 re S 12 12 168 168 re W n 0.8 0.6 -0.6 0.8 100 20 cm /Sh0 sh Q",
       {{5, "/ShadingType 2 /ColorSpace /DeviceRGB /Coords [20 40 90 40] /Extend [true false] /Function 24 0 R"},
        kRedToPale}},
      // The tools find the hard edges of an unextended shading a pixel apart here and there; pale
      // colours at the ends keep those pixels from outweighing the inside.
      {"radial without extension",
       shading,
       "/Sh0 sh",
       {{5, "/ShadingType 3 /ColorSpace /DeviceRGB /Coords [80 90 10 100 100 70] /Function 25 0 R"},
        {25, "/FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions [26 0 R 24 0 R]"},
        {26, "/FunctionType 2 /Domain [0 1] /C0 [1 0.8 0.8] /C1 [1 0 0] /N 1"},
        kRedToPale}},
      {"radial extended both ways, circles apart",
       shading,
       "q 0 0 192 192 re W n /Sh0 sh Q",
       {{5,
         "/ShadingType 3 /ColorSpace /DeviceRGB /Coords [60 60 5 130 120 40] /Extend [true true] "
         "/Function 20 0 R"},
        kRedToBlue}},
      {"radial in a Separation space with a BBox",
       shading,
       "/Sh0 sh",
       {{5,
         "/ShadingType 3 /ColorSpace [/Separation /Spot /DeviceRGB 6 0 R] /Coords [100 100 0 100 100 90] "
         "/Extend [false true] /BBox [24 24 168 156] /Function 7 0 R"},
        {6, "/FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0 0.5 0] /N 1"},
        {7, "/FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1"}}},
      {"function-based",
       shading,
       "q 12 12 168 168 re W n /Sh0 sh Q",
       {{5,
         "/ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Matrix [156 0 0 144 24 36] "
         "/Function [8 0 R 9 0 R 10 0 R]"},
        {8, "/FunctionType 2 /Domain [0 1 0 1] /C0 [0] /C1 [1] /N 1"},
        Stream(9, "/FunctionType 4 /Domain [0 1 0 1] /Range [0 1]", "{ exch pop }"),
        Stream(10, "/FunctionType 4 /Domain [0 1 0 1] /Range [0 1]", "{ add 2 div 1 exch sub }")}},
      {"shading pattern fill and stroke",
       "/Pattern << /P0 5 0 R >>",
       "0.9 g 0 0 192 192 re f /Pattern cs /P0 scn /Pattern CS /P0 SCN 8 w "
       "30 30 m 170 50 l 100 170 l h B 1 0 0 1 -10 0 cm 20 176 m 180 180 l S",
       {{5, "/PatternType 2 /Matrix [1 0 0 1 0 10] /Shading 6 0 R"},
        {6, "/ShadingType 2 /ColorSpace /DeviceRGB /Coords [40 0 160 0] /Extend [true true] /Function 21 0 R"},
        kStitched,
        kRedYellow,
        kYellowBlue}},
      {"coloured tiling pattern",
       "/Pattern << /P0 5 0 R >>",
       "/Pattern cs /P0 scn 24 24 96 144 re f",
       {Stream(5,
               "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 24 24] /XStep 24 /YStep 24 "
               "/Matrix [1 0 0 1 0.1 0.1] /Resources << >>",
               "1 0 0 rg 0 0 12 12 re f 0 0 1 rg 12 12 12 12 re f 0 0.6 0 rg 14.4 2.4 7.2 7.2 re f")}},
      {"sheared tiling pattern whose BBox is larger than its steps",
       "/Pattern << /P0 5 0 R >>",
       "/Pattern cs /P0 scn 24 24 144 144 re f",
       {Stream(5,
               "/PatternType 1 /PaintType 1 /TilingType 2 /BBox [0 0 100 100] /XStep 20 /YStep 20 "
               "/Matrix [1.4 1 -0.5 0.7 0 0] /Resources << >>",
               "0.8 0 0 rg 2 2 12 8 re f 0 0 0.8 rg 8 8 8 8 re f")},
       true},
      {"uncoloured tiling pattern with a matrix",
       "/Pattern << /P0 5 0 R >> /ColorSpace << /CS0 [/Pattern /DeviceRGB] >>",
       "/CS0 cs 0.1 0.5 0.1 /P0 scn 24 24 144 144 re f",
       {Stream(5,
               "/PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 24 24] /XStep 24 /YStep 24 "
               "/Matrix [1 0 0 1 12 0] /Resources << >>",
               "0 0 12 12 re f 12 12 12 12 re f")}},
      {"free-form triangles",
       shading,
       "/Sh0 sh",
       {Stream(5,
               "/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 "
               "/Decode [0 192 0 192 0 1 0 1 0 1] /Filter /ASCIIHexDecode",
               "00 14 14 FF 00 00  00 AA 1E 00 FF 00  00 5A AA 00 00 FF  01 B4 A0 FF FF 00 >")}},
      {"Coons patch through a function",
       shading,
       "/Sh0 sh",
       {Stream(5,
               "/ShadingType 6 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 "
               "/Decode [0 192 0 192 0 1] /Function 21 0 R /Filter /ASCIIHexDecode",
               "00 18 18 14 46 1C 78 18 A8 46 AC 78 A0 A8 A8 AC 78 A0 46 A8 18 78 1E 46 14 "
               "00 55 AA FF >"),
        kStitched, kRedYellow, kYellowBlue}},
  };
}

TEST(Shadings, MatchMutoolOrPdftoppmAt150Dpi) {
  const std::vector<Fixture> fixtures = JudgedFixtures();
  for (size_t i = 0; i < fixtures.size(); ++i) {
    const Fixture& f = fixtures[i];
    SCOPED_TRACE(f.name);
    Rendered r;
    Render(r, f);
    EXPECT_EQ(r.renderer.errorText, "");
    const platform::Bitmap reference = f.byPdftoppm ? PdftoppmAt150(FixturePdf(f)) : MutoolAt150(FixturePdf(f));
    ASSERT_EQ(r.renderer.bitmap.Width(), reference.Width());
    ASSERT_EQ(r.renderer.bitmap.Height(), reference.Height());
    EXPECT_GE(reference::Psnr(r.renderer.bitmap, reference), 30.0);
    // For a look at a difference: TL_SHADING_PICTURES names a folder for both pictures and the PDF.
    if (const char* folder = std::getenv("TL_SHADING_PICTURES")) {
      const std::string stem = std::string(folder) + "/" + std::to_string(i);
      testenv::WriteFile(stem + "_ours.png", platform::EncodePng(r.renderer.bitmap));
      testenv::WriteFile(stem + "_mutool.png", platform::EncodePng(reference));
      testenv::WriteFile(stem + ".pdf", FixturePdf(f));
    }
  }
}

// A shading that cannot be read paints nothing and leaves the page as it would be without it.
TEST(Shadings, BrokenShadingsPaintNothing) {
  const std::string entries[] = {
      "/ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 0]",                            // no Function
      "/ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200] /Function 20 0 R",             // short Coords
      "/ShadingType 3 /ColorSpace /DeviceRGB /Coords [0 0 -5 9 9 20] /Function 20 0 R",       // negative radius
      "/ShadingType 2 /ColorSpace /Pattern /Coords [0 0 200 0] /Function 20 0 R",             // no colour space
      "/ShadingType 9 /ColorSpace /DeviceRGB",                                                // unknown kind
      "/ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 0] /Function [20 0 R 20 0 R]",  // two for three
      "/ShadingType 1 /ColorSpace /DeviceRGB /Matrix [0 0 0 0 0 0] /Function 20 0 R",         // flat matrix
      "/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 "       // no stream
      "/BitsPerFlag 8 /Decode [0 1 0 1 0 1 0 1 0 1]",
  };
  Rendered plain;
  Render(plain, {"plain", "", "0 1 0 rg 50 50 100 100 re f", {}});
  for (const std::string& e : entries) {
    SCOPED_TRACE(e);
    Rendered r;
    Render(
        r,
        {"broken", "/Shading << /Sh0 5 0 R >>", "/Sh0 sh /Nope sh 0 1 0 rg 50 50 100 100 re f", {{5, e}, kRedToBlue}});
    EXPECT_EQ(r.renderer.errorText, "");
    EXPECT_GE(reference::Psnr(r.renderer.bitmap, plain.renderer.bitmap), 99.0);
  }
}

// Mesh data that lies about itself paints nothing, or what it holds, and ends.
TEST(Shadings, HostileMeshDataEnds) {
  const std::string cases[] = {
      "/ShadingType 5 /VerticesPerRow 2000000000 /BitsPerCoordinate 8 /BitsPerComponent 8",
      "/ShadingType 4 /BitsPerCoordinate 7 /BitsPerComponent 8 /BitsPerFlag 8",
      "/ShadingType 6 /BitsPerCoordinate 32 /BitsPerComponent 16 /BitsPerFlag 8 /Function 20 0 R",
      "/ShadingType 4 /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 1e300 0 -1e300 0 1 0 1 0 1]",
  };
  std::string data(4096, '\x01');  // every patch after the first reuses an edge; every vertex is tiny
  for (const std::string& entries : cases) {
    SCOPED_TRACE(entries);
    Rendered r;
    Render(r, {"hostile mesh",
               "/Shading << /Sh0 5 0 R >>",
               "/Sh0 sh 0 1 0 rg 50 50 100 100 re f",
               {Stream(5, entries + " /ColorSpace /DeviceRGB /Decode [0 192 0 192 0 1 0 1 0 1]", data), kRedToBlue}});
    EXPECT_EQ(r.renderer.errorText, "");
    EXPECT_EQ(r.renderer.bitmap.GetPixel(150, 150) & 0xFFFFFFu, 0x00FF00u);
  }
}

// Extreme numbers in shadings and in the space they are painted in draw something or nothing, and the
// page goes on.
TEST(Shadings, ExtremeNumbersAreSafe) {
  const std::string entries[] = {
      "/ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1e300 1e300] /Extend [true true] /Function 20 0 R",
      "/ShadingType 3 /ColorSpace /DeviceRGB /Coords [0 0 1e300 1e-300 1e-300 1e300] /Extend [true true] "
      "/Function 20 0 R",
      "/ShadingType 3 /ColorSpace /DeviceRGB /Coords [9 9 5 9 9 5] /Extend [true true] /Function 20 0 R",
      "/ShadingType 1 /ColorSpace /DeviceRGB /Domain [-1e308 1e308 0 1] /Matrix [1e300 0 0 1e-300 0 0] "
      "/Function [20 0 R 20 0 R 20 0 R]",
  };
  for (const std::string& e : entries) {
    SCOPED_TRACE(e);
    Rendered r;
    Render(r, {"extreme",
               "/Shading << /Sh0 5 0 R >>",
               "/Sh0 sh q 1e30 0 0 1e30 0 0 cm /Sh0 sh Q q 1e-30 0 0 1e-30 0 0 cm /Sh0 sh Q "
               "q 0 1e-30 1e-30 0 5 5 cm /Sh0 sh Q 0 1 0 rg 50 50 100 100 re f",
               {{5, e}, kRedToBlue}});
    EXPECT_EQ(r.renderer.bitmap.GetPixel(200, 200) & 0xFFFFFFu, 0x00FF00u);
  }
}

// A long calculator program is sampled more coarsely rather than run for every grid point and step.
TEST(Shadings, LongCalculatorProgramsEnd) {
  std::string program = "{ ";
  for (int i = 0; i < 50000; ++i) program += "dup pop ";
  program += "pop pop 1 0 0 }";
  for (const char* kind : {"/ShadingType 1", "/ShadingType 2 /Coords [0 0 192 0]"}) {
    SCOPED_TRACE(kind);
    Rendered r;
    Render(r, {"long program",
               "/Shading << /Sh0 5 0 R >>",
               "/Sh0 sh",
               {{5, std::string(kind) + " /ColorSpace /DeviceRGB /Matrix [192 0 0 192 0 0] /Function 6 0 R"},
                Stream(6, "/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", program)}});
    EXPECT_EQ(r.renderer.errorText, "");
    EXPECT_EQ(r.renderer.bitmap.GetPixel(200, 200) & 0xFFFFFFu, 0xFF0000u);
  }
}

// A tiling pattern that fills many shapes draws its cell once per colour it is given.
TEST(Shadings, TilingCellsAreDrawnOncePerPage) {
  std::string content = "/CS0 cs";
  for (int i = 0; i < 40; ++i) content += " 1 0 0 /P0 scn " + std::to_string(4 * i) + " 10 3 3 re f";
  content += " 0 0 1 /P0 scn 10 100 50 50 re f";
  Rendered r;
  Render(r, {"many fills",
             "/Pattern << /P0 5 0 R >> /ColorSpace << /CS0 [/Pattern /DeviceRGB] >>",
             content,
             {Stream(5, "/PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 4 4] /XStep 4 /YStep 4 /Resources << >>",
                     "0 0 2 2 re f")}});
  EXPECT_EQ(r.renderer.errorText, "");
  EXPECT_EQ(r.renderer.tilingPatterns.cells.size(), 2u);
  EXPECT_EQ(r.renderer.bitmap.GetPixel(26, 190) & 0xFFFFFFu, 0x0000FFu);  // in a blue quarter of a cell
}

// Patterns whose cells draw themselves, directly or through each other, end and still paint.
TEST(Shadings, SelfDrawingTilingPatternsEnd) {
  Rendered r;
  Render(r, {"self",
             "/Pattern << /P0 5 0 R >>",
             "/Pattern cs /P0 scn 0 0 192 192 re f",
             {Stream(5,
                     "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
                     "/Resources << /Pattern << /P0 5 0 R /P1 6 0 R >> >>",
                     "0 0 1 rg 0 0 5 5 re f /Pattern cs /P0 scn 5 5 5 5 re f /P1 scn 0 5 5 5 re f"),
              Stream(6,
                     "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 4 4] /XStep 4 /YStep 4 "
                     "/Resources << /Pattern << /P0 5 0 R >> >>",
                     "/Pattern cs /P0 scn 0 0 4 4 re f")}});
  // The blue quarter of every cell is there.
  EXPECT_EQ(r.renderer.bitmap.GetPixel(3, r.renderer.bitmap.Height() - 4) & 0xFFFFFFu, 0x0000FFu);
}

// The fixture drawn by us with the page note `note`, and at least 30 dB against mutool.
void ExpectLikeMutool(const Fixture& f, const std::string& note) {
  Rendered r;
  Render(r, f);
  EXPECT_EQ(r.renderer.errorText, note);
  const platform::Bitmap reference = MutoolAt150(FixturePdf(f));
  ASSERT_EQ(r.renderer.bitmap.Width(), reference.Width());
  EXPECT_GE(reference::Psnr(r.renderer.bitmap, reference), 30.0);
}

// A stitching function whose last bound is the end of its Domain, as a shading's function (axial,
// radial, through a shading pattern) and as a Separation's tint transform: the extended part past the
// end and the full tint take the last sub-function's colour instead of painting nothing.
TEST(Shadings, StitchingFunctionsEndingAtTheirDomainsEnd) {
  const FixtureObject stitched{
      21, "/FunctionType 3 /Domain [0 1] /Bounds [0.5 1] /Encode [0 1 0 1 0 1] /Functions [22 0 R 23 0 R 24 0 R]"};
  const FixtureObject parts[] = {{22, "/FunctionType 2 /Domain [0 1] /C0 [0.3] /C1 [0.6] /N 1"},
                                 {23, "/FunctionType 2 /Domain [0 1] /C0 [0.6] /C1 [0.8] /N 1"},
                                 {24, "/FunctionType 2 /Domain [0 1] /C0 [0.8] /C1 [0.8] /N 1"}};
  const std::string axial =
      "/ShadingType 2 /ColorSpace /DeviceGray /Coords [24 0 144 0] /Extend [true true] "
      "/Function 21 0 R";
  const Fixture fixtures[] = {
      {"axial", "/Shading << /Sh0 5 0 R >>", "/Sh0 sh", {{5, axial}}},
      {"radial",
       "/Shading << /Sh0 5 0 R >>",
       "/Sh0 sh",
       {{5, "/ShadingType 3 /ColorSpace /DeviceGray /Coords [96 96 0 96 96 72] /Extend [true true] /Function 21 0 R"}}},
      {"shading pattern",
       "/Pattern << /P0 6 0 R >>",
       "/Pattern cs /P0 scn 0 0 192 192 re f",
       {{5, axial}, {6, "/PatternType 2 /Shading 5 0 R"}}},
      {"Separation tint",
       "/ColorSpace << /CS0 [/Separation /Black /DeviceGray 21 0 R] >>",
       "/CS0 cs 1 scn 0 0 192 192 re f",
       {}},
  };
  for (Fixture f : fixtures) {
    SCOPED_TRACE(f.name);
    f.objects.insert(f.objects.end(), {stitched, parts[0], parts[1], parts[2]});
    ExpectLikeMutool(f, "");
  }
}

// A tiling pattern whose cell fills a shape with the pattern itself: that inner fill is left out (the
// rest of the cell is drawn), as MuPDF and Poppler leave it, and the page's note says so.
TEST(Shadings, APatternPaintingWithItselfLeavesThatFillOut) {
  const std::string cell =
      "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 24 24] /XStep 24 /YStep 24 /Resources << /Pattern << "
      "/P0 5 0 R >> >>";
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"only itself", "/Pattern cs /P0 scn 0 0 12 12 re f"},
      {"a square and itself", "1 0 0 rg 0 0 6 6 re f /Pattern cs /P0 scn 12 12 12 12 re f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Fixture f{c.name,
                    "/Pattern << /P0 5 0 R >>",
                    "0 1 0 rg 0 0 192 192 re f /Pattern cs /P0 scn 12 12 168 168 re f",
                    {Stream(5, cell, c.content)}};
    ExpectLikeMutool(f, "A tiling pattern that paints with itself was left out");
  }
}

// EPS output cannot paint shadings; what it writes stays a file Ghostscript reads, and a pattern fill
// falls back to the pattern's middle colour.
TEST(Shadings, EpsOutputStaysReadable) {
  const Fixture f = JudgedFixtures()[6];  // shading pattern fill and stroke
  Rendered r;
  Render(r, f, rkEPS);
  ASSERT_TRUE(r.renderer.eps);
  const std::string eps = r.renderer.eps->Text();
  EXPECT_NE(eps.find("setrgbcolor"), std::string::npos);
  testenv::TempDir dir;
  testenv::WriteFile(dir / "page.eps", eps);
  const testenv::JudgeResult gs =
      testenv::RunJudge({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-sDEVICE=ppmraw",
                         "-sOutputFile=" + (dir / "out.ppm").string(), (dir / "page.eps").string()});
  EXPECT_EQ(gs.exitCode, 0) << gs.Output();
}

}  // namespace
