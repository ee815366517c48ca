// Pages reduced from real files that were drawn plainly wrong, each judged against mutool (at least
// 30 dB, or within 1 dB of pdftoppm's agreement with it, and ink wherever mutool inks): colour spaces
// written as one-element arrays, even-odd fills under a soft mask, a path painted after a cm inside it,
// strokes under a matrix that stretches one way, forms nested a dozen levels and more, page widths that
// are whole pixels only in decimal, and a picture in a DeviceN space of one colorant. The real file
// behind the first of them is in the corpus and judged too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/pdf/render/RenderedPagesTest.h"
#include "tests/pdf/render/interpreter/CorpusPages.h"
#include "tests/pdf/render/interpreter/PageJudges.h"
#include "tests/support/judges.h"
#include "tests/support/pdf_builder.h"

namespace {

// A one-page document: the page's box and extra entries, its resources' inside, its content, then
// objects 5, 6, ...
std::string Page(const std::string& box, const std::string& resources, const std::string& content,
                 const std::vector<std::string>& objects = {}, const std::string& pageEntries = {}) {
  testpdf::PdfBuilder pdf;
  pdf.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [" + box + "] /Resources << " + resources +
                 " >> /Contents 4 0 R " + pageEntries + " >>");
  pdf.Add(4, testpdf::StreamBody(content));
  int number = 5;
  for (const std::string& body : objects) pdf.Add(number++, body);
  return pdf.Build();
}

const std::string kLetter = "0 0 612 792";

// An axial shading across x 80 ... 520 in the space given, from the first colour to the second.
std::string Axial(const std::string& space, const std::string& from, const std::string& to) {
  return "<< /ShadingType 2 /ColorSpace " + space +
         " /Coords [80 0 520 0] /Function << /FunctionType 2 /Domain [0 1] /N 1 /C0 [" + from + "] /C1 [" + to +
         "] >> >>";
}

std::vector<std::pair<std::string, std::string>> OneElementSpaces() {
  std::vector<std::pair<std::string, std::string>> cases;
  cases.push_back(
      {"a shading in [/DeviceGray]", Page(kLetter, "/Shading << /Sh 5 0 R >>", "q 80 200 440 320 re W n /Sh sh Q",
                                          {Axial("[/DeviceGray]", "0.1", "0.8")})});
  cases.push_back({"a shading pattern in [/DeviceRGB]",
                   Page(kLetter, "/Pattern << /P1 5 0 R >>", "/Pattern cs /P1 scn 80 200 440 320 re f",
                        {"<< /PatternType 2 /Shading " + Axial("[/DeviceRGB]", "1 0 0", "0 0 1") + " >>"})});
  cases.push_back({"fill and stroke colours in [/DeviceCMYK]",
                   Page(kLetter, "/ColorSpace << /CS0 [/DeviceCMYK] >>",
                        "/CS0 cs 0 1 1 0 sc 80 200 200 320 re f /CS0 CS 1 0 0 0 SC 16 w 340 220 160 280 re S")});
  cases.push_back({"a pattern colour in [/Pattern]",
                   Page(kLetter, "/ColorSpace << /Pat [/Pattern] >> /Pattern << /P1 5 0 R >>",
                        "/Pat cs /P1 scn 80 200 440 320 re f",
                        {"<< /PatternType 2 /Shading " + Axial("/DeviceRGB", "0 0.6 0", "0.9 0.9 0") + " >>"})});
  // Four grey levels, darkest first, drawn large.
  const std::string greys("\x20\x60\xa0\xe0", 4);
  cases.push_back(
      {"a picture in [/DeviceGray]", Page(kLetter, "/XObject << /Im1 5 0 R >>", "q 440 0 0 320 80 200 cm /Im1 Do Q",
                                          {testpdf::StreamBody(greys,
                                                               "/Type /XObject /Subtype /Image /Width 4 /Height 1 "
                                                               "/ColorSpace [/DeviceGray] /BitsPerComponent 8")})});
  cases.push_back({"an inline picture in a resource space [/DeviceGray]",
                   Page(kLetter, "/ColorSpace << /G0 [/DeviceGray] >>",
                        "q 440 0 0 320 80 200 cm BI /W 4 /H 1 /BPC 8 /CS /G0 ID " + greys + " EI Q")});
  return cases;
}

// A luminosity soft mask of a flat 60 % grey set by gs, then a black fill of the page through a clip.
std::string MaskedFill(const std::string& paint) {
  return Page(kLetter, "/ExtGState << /M1 5 0 R >>",
              "q 80 200 440 320 re W n /M1 gs 0 g 0 0 612 792 re " + paint + " Q",
              {"<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G 6 0 R >> >>",
               testpdf::StreamBody(".6 g 0 0 612 792 re f",
                                   "/Type /XObject /Subtype /Form /BBox [0 0 612 792] "
                                   "/Group << /Type /Group /S /Transparency /CS /DeviceRGB >>")});
}

// A vertical axial shading pattern of two stitched ramps, flipped by its matrix.
std::string Ramp(const std::string& top, const std::string& middle) {
  return "<< /Type /Pattern /PatternType 2 /Matrix [1 0 0 -1 0 600] /Shading << /ShadingType 2 /ColorSpace "
         "/DeviceRGB /Coords [0 0 0 500] /Extend [true true] /Function << /FunctionType 3 /Domain [0 1] /Bounds "
         "[.5] /Encode [0 1 0 1] /Functions [ << /FunctionType 2 /Domain [0 1] /N 1 /C0 [" +
         top + "] /C1 [" + middle + "] >> << /FunctionType 2 /Domain [0 1] /N 1 /C0 [" + middle + "] /C1 [" + middle +
         "] >> ] >> >> >>";
}

// A tiling pattern whose cell sets a soft mask made of a shading and fills itself even-odd with
// another shading, filling a rectangle under a scaled matrix.
std::string MaskedTilingCell() {
  const std::string cell = "/M1 gs\n/Pattern CS/Pattern cs/S1 SCN/S1 scn\n0 0 612 792 re\nf*\n";
  return Page(kLetter, "/ExtGState << /G0 5 0 R /M1 8 0 R >> /Pattern << /P1 6 0 R /S1 7 0 R >>",
              "q\n0 0 612 792 re\nW* n\nq\n2 0 0 2 0 -300 cm\n/Pattern CS/Pattern cs/P1 SCN/P1 scn\n/G0 gs\n40 250 "
              "220 160 re\nf\nQ\nQ\n",
              {"<< /Type /ExtGState /CA 1 /ca 1 >>",
               testpdf::StreamBody(cell,
                                   "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 612 "
                                   "792] /XStep 612 /YStep 792 /Resources << /ExtGState << /M1 8 0 R >> "
                                   "/Pattern << /S1 7 0 R >> >>"),
               Ramp("0 0 0", "0 0 0"), "<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G 9 0 R >> >>",
               testpdf::StreamBody("/Pattern CS/Pattern cs/S2 SCN/S2 scn\n0 0 612 792 re\nf*\n",
                                   "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /Type /Group /S "
                                   "/Transparency /CS /DeviceRGB /I true >> /Resources << /Pattern << /S2 10 0 R "
                                   ">> >>"),
               Ramp(".95 .95 .95", ".35 .35 .35")});
}

// A path built in tenths of a point, then q, a cm that scales by a tenth, colours and line style, and
// only then painted; a well-formed stroke follows.
std::string PathInterruptedByCm() {
  return Page("0 0 300 300", "",
              "300 400 m\n2700 600 l\n2500 2600 l\n1500 2000 l\n500 2700 l\nh\nq\n.1 0 0 .1 0 0 cm\n.2 .5 .8 rg\n"
              ".6 .1 .1 RG\n1 J\n1 j\n30 w\nB*\n200 2850 m\n2800 2850 l\n0 g 0 G\n20 w\nS\nQ\n");
}

// Rectangles stroked 8 wide, solid and dashed, under a matrix that halves x and doubles y: directly,
// or as annotation appearances whose BBox of 200 x 50 fills a Rect of 100 x 100.
std::string StretchedStrokes() {
  return Page("0 0 300 300", "",
              "q 0.5 0 0 2 0 0 cm 0 0 1 RG 8 w 40 10 200 40 re S [12 6] 0 d 1 0 0 RG 300 10 200 40 re S Q");
}
std::string StretchedAppearances() {
  return Page(
      "0 0 300 300", "", "",
      {"<< /Type /Annot /Subtype /Square /Rect [20 20 120 120] /F 4 /AP << /N 6 0 R >> >>",
       testpdf::StreamBody("0 .5 0 RG 8 w 20 8 160 34 re S", "/Type /XObject /Subtype /Form /BBox [0 0 200 50]"),
       "<< /Type /Annot /Subtype /Square /Rect [160 20 260 120] /F 4 /AP << /N 8 0 R >> >>",
       testpdf::StreamBody(".5 0 .5 RG 8 w [12 6] 0 d 20 8 160 34 re S",
                           "/Type /XObject /Subtype /Form /BBox [0 0 200 50]")},
      "/Annots [5 0 R 7 0 R]");
}

// `links` transparency-group forms, each drawing the next; the last fills a grey band.
std::string NestedForms(int links) {
  const std::string group = "/Group << /Type /Group /S /Transparency /I true >>";
  std::vector<std::string> objects;
  objects.push_back(testpdf::StreamBody("q .45 .5 .55 rg 20 40 360 70 re f Q",
                                        "/Type /XObject /Subtype /Form /BBox [0 0 400 300] " + group));
  // Object 5 is the band; object 5 + i draws object 4 + i.
  for (int i = 1; i < links; ++i)
    objects.push_back(testpdf::StreamBody(
        "0 0 0 RG 0 0 0 rg /Xn Do", "/Type /XObject /Subtype /Form /BBox [0 0 400 300] " + group +
                                        " /Resources << /XObject << /Xn " + std::to_string(4 + i) + " 0 R >> >>"));
  return Page("0 0 400 300", "/XObject << /X1 " + std::to_string(4 + links) + " 0 R >>",
              "q 0 0 400 300 re W n /X1 Do Q 0 0 1 RG 2 w 10 10 380 280 re S", objects);
}

// A page whose width is a whole number of pixels at 100 dpi in decimal, and a triangle on it.
std::string PageOfWidth(const std::string& width, const std::string& height, const std::string& right,
                        const std::string& middle, const std::string& top) {
  return Page("0 0 " + width + " " + height, "",
              "0 0 1 rg 10 10 m " + right + " 10 l " + middle + " " + top + " l h f");
}

// A black ellipse and bar (tint 1) on white (tint 0), 120 x 60 samples, in a one-colorant space.
std::string OneInkPicture(const std::string& space) {
  std::string samples(120 * 60, '\0');
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 120; ++x) {
      const double dx = (x - 45) / 32.0, dy = (y - 30) / 16.0;
      if (dx * dx + dy * dy <= 1 || (x >= 85 && x <= 112 && y >= 26 && y <= 33)) samples[size_t(y * 120 + x)] = '\xff';
    }
  // A calculator function that moves the tint into the black of CMYK: t -> 0 0 0 t.
  const std::string toBlack = "{0 index 1 exch sub pop 1.0 cvr 1 exch sub 0 exch 0 3 1 roll 4 -1 roll}";
  return Page("0 0 300 200", "/XObject << /Im1 6 0 R >>", "q 240 0 0 120 30 40 cm /Im1 Do Q",
              {testpdf::StreamBody(toBlack, "/FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1 0 1]"),
               testpdf::StreamBody(samples,
                                   "/Type /XObject /Subtype /Image /Width 120 /Height 60 /BitsPerComponent 8 "
                                   "/ColorSpace " +
                                       space),
               "<< /Subtype /DeviceN >>"});
}

struct ReducedPage {
  std::string name;
  std::string pdf;
  int dpi = 72;
};

std::vector<ReducedPage> Cases() {
  std::vector<ReducedPage> cases;
  for (auto& [name, pdf] : OneElementSpaces()) cases.push_back({name, pdf});
  cases.push_back({"an even-odd fill under a soft mask", MaskedFill("f*")});
  cases.push_back({"an even-odd fill and stroke under a soft mask", MaskedFill("B*")});
  cases.push_back({"a tiling cell with a soft mask and an even-odd shading fill", MaskedTilingCell()});
  cases.push_back({"a path interrupted by q and cm before it is painted", PathInterruptedByCm()});
  cases.push_back({"strokes under a matrix that halves x and doubles y", StretchedStrokes()});
  cases.push_back({"annotation appearances stretched into their Rect", StretchedAppearances()});
  cases.push_back({"a band 12 forms below the page", NestedForms(12)});
  cases.push_back({"a band 63 forms below the page", NestedForms(63)});
  cases.push_back(
      {"a page 598.32 points wide at 100 dpi", PageOfWidth("598.32", "813.6", "588.32", "299.16", "803.6"), 100});
  cases.push_back(
      {"a page 547.2 points wide at 100 dpi", PageOfWidth("547.2", "689.52", "537.2", "273.6", "679.52"), 100});
  cases.push_back({"a page 612 points wide at 100 dpi", PageOfWidth("612", "792", "602", "306", "782"), 100});
  cases.push_back(
      {"a picture in a DeviceN space of one colorant", OneInkPicture("[/DeviceN [/Black] /DeviceCMYK 5 0 R 7 0 R]")});
  return cases;
}

class ReducedPages : public TJudgedPagesTest {};

TEST_F(ReducedPages, DrawLikeMutool) {
  for (const ReducedPage& c : Cases()) {
    SCOPED_TRACE(c.name);
    const pagejudges::Pictures pictures = pagejudges::Render(c.pdf, c.dpi);
    EXPECT_TRUE(pagejudges::LikeMutool(pictures));
    EXPECT_EQ(pictures.note, "");
    pagejudges::Dump("TL_REDUCED_PAGES_DUMP", c.name, c.pdf, pictures);
  }
}

// Past the nesting the renderer allows, what lies deeper is left out and the page's note says so; the
// rest of the page is drawn.
TEST_F(ReducedPages, ContentNestedTooDeeplyIsNoted) {
  const pagejudges::Pictures pictures = pagejudges::Render(NestedForms(100), 72);
  ASSERT_TRUE(pictures.failure.empty()) << pictures.failure;
  EXPECT_EQ(pictures.note,
            "Rendering exception: content nested too deeply: what lies more than 63 forms, soft masks, patterns or "
            "glyphs below the page was left out");
  // The frame around the page is drawn.
  const uint32_t frame = pictures.ours.GetPixel(10, 150);
  EXPECT_EQ(frame & 0xFFFFFFu, 0x0000FFu) << std::hex << frame;
}

// The real page: a luminosity soft mask whose group paints an axial shading in [/DeviceGray], the mask
// of a red frame that fades to the right.
TEST_F(ReducedPages, SoftMaskShadingInAOneElementArray) {
  const corpuspages::CorpusFile file{"pdf/issue18529.pdf", ""};
  pagejudges::Pictures pictures;
  const corpuspages::OurPage ours = corpuspages::RenderOurs(file, 1, 100);
  pictures.ours = ours.picture;
  pictures.failure = ours.failure;
  pictures.mutool = corpuspages::RenderMutool(file, 1, 100);
  pictures.pdftoppm = corpuspages::RenderPdftoppm(file, 1, 100);
  EXPECT_TRUE(pagejudges::LikeMutool(pictures));
  EXPECT_EQ(ours.note, "");
}

}  // namespace
