// Blend modes, constant alpha, transparency groups and optional content, each on a small page drawn
// through the document facade and judged in pixels against `mutool draw` (and pdftoppm where the two
// disagree): at least 30 dB, or within 1 dB of the two judges' own agreement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pdf/core/facade/TPDFRenderServices.h"
#include "pdf/render/VellixRenderServices.h"
#include "platform/graphics/png_codec.h"
#include "tests/pdf/render/graphics/ReferenceRender.h"
#include "tests/pdf/render/interpreter/CorpusPages.h"
#include "tests/support/judges.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/test_env.h"

namespace {

constexpr int kDpi = 72;
constexpr double kPsnr = 30;

// A one-page document of 120 x 120 points: the catalog's extra entries, the page's resources and
// extra entries, its content, and objects numbered 10, 11, ...
struct Fixture {
  std::string name;
  std::string content;
  std::string resources;
  std::vector<std::string> objects;
  std::string catalogExtra;
  std::string pageExtra;
};

std::string BuildDocument(const Fixture& f) {
  testpdf::PdfBuilder pdf;
  pdf.Add(1, "<< /Type /Catalog /Pages 2 0 R " + f.catalogExtra + " >>");
  pdf.Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 120 120] /Resources << " + f.resources +
                 " >> /Contents 4 0 R " + f.pageExtra + " >>");
  pdf.Add(4, testpdf::StreamBody(f.content));
  int number = 10;
  for (const std::string& body : f.objects) pdf.Add(number++, body);
  return pdf.Build();
}

class TransparencyLayers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testenv::HaveJudge("mutool")) << "mutool is missing";
    ASSERT_TRUE(testenv::HaveJudge("pdftoppm")) << "pdftoppm is missing";
    InstallVellixRenderServices();
  }
  void TearDown() override { RegisterPDFRenderServices(nullptr); }

  void Judge(const Fixture& f) {
    SCOPED_TRACE(f.name);
    testenv::TempDir dir;
    const auto file = dir / "page.pdf";
    testenv::WriteFile(file, BuildDocument(f));
    const corpuspages::CorpusFile pdf{file.string(), {}};
    const corpuspages::OurPage ours = corpuspages::RenderOurs(pdf, 1, kDpi);
    ASSERT_TRUE(ours.failure.empty()) << ours.failure;
    const platform::Bitmap mutool = corpuspages::RenderMutool(pdf, 1, kDpi);
    const platform::Bitmap poppler = corpuspages::RenderPdftoppm(pdf, 1, kDpi);
    ASSERT_FALSE(mutool.Empty());
    ASSERT_FALSE(poppler.Empty());
    ASSERT_EQ(ours.picture.Width(), mutool.Width());
    ASSERT_EQ(ours.picture.Height(), mutool.Height());
    if (const char* dump = std::getenv("TL_RENDER_FIXTURE_DUMP")) {
      // The three pictures side by side for a person looking into a difference.
      std::string stem = f.name;
      std::replace_if(
          stem.begin(), stem.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
      const std::filesystem::path to(dump);
      testenv::WriteFile(to / (stem + "-ours.png"), platform::EncodePng(ours.picture));
      testenv::WriteFile(to / (stem + "-mutool.png"), platform::EncodePng(mutool));
      testenv::WriteFile(to / (stem + "-pdftoppm.png"), platform::EncodePng(poppler));
    }
    const double againstMutool = reference::Psnr(ours.picture, mutool);
    if (againstMutool >= kPsnr) return;
    const double againstPoppler = reference::Psnr(ours.picture, poppler);
    const double peers = reference::Psnr(mutool, poppler);
    EXPECT_GE(std::max(againstMutool, againstPoppler), std::min(kPsnr, peers - 1))
        << "mutool " << againstMutool << " dB, pdftoppm " << againstPoppler << " dB, the two judges " << peers << " dB";
  }
};

// A backdrop of four colour bands and a fully black and a fully white band under the painted shapes.
const std::string kBackdrop =
    "0.9 0.2 0.1 rg 0 0 20 120 re f 0.1 0.7 0.2 rg 20 0 20 120 re f 0.2 0.3 0.9 rg 40 0 20 120 re f "
    "0.95 0.9 0.3 rg 60 0 20 120 re f 0 g 80 0 20 120 re f 1 g 100 0 20 120 re f ";

TEST_F(TransparencyLayers, EveryBlendModeMatches) {
  for (const char* mode :
       {"Normal", "Multiply", "Screen", "Overlay", "Darken", "Lighten", "ColorDodge", "ColorBurn", "HardLight",
        "SoftLight", "Difference", "Exclusion", "Hue", "Saturation", "Color", "Luminosity"}) {
    Fixture f;
    f.name = std::string("blend mode ") + mode;
    f.resources = std::string("/ExtGState << /B << /Type /ExtGState /BM /") + mode + " >> >>";
    f.content = kBackdrop + "/B gs 0.3 0.6 0.8 rg 5 10 110 40 re f 0.8 0.5 0.2 rg 5 60 110 40 re f";
    Judge(f);
  }
}

TEST_F(TransparencyLayers, ConstantAlphaPaintsFillsStrokesAndImages) {
  const std::string image = testpdf::StreamBody(
      std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\x00", 12),
      "/Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB");
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"fill alpha", "/A gs 0 0 1 rg 10 10 100 100 re f"},
      {"stroke alpha", "/A gs 1 0 0 RG 12 w 20 20 80 80 re S"},
      {"image alpha", "/A gs q 100 0 0 100 10 10 cm /Im Do Q"},
      {"blend and alpha together", "/M gs 0.2 0.8 0.4 rg 10 10 100 100 re f"},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.name = c.name;
    f.resources = "/ExtGState << /A << /ca 0.5 /CA 0.4 >> /M << /ca 0.6 /BM /Multiply >> >> /XObject << /Im 10 0 R >>";
    f.objects = {image};
    f.content = kBackdrop + c.content;
    Judge(f);
  }
}

TEST_F(TransparencyLayers, GroupsAreCompositedAsAWhole) {
  // Two overlapping squares in a group drawn at half alpha: the overlap is no darker than the rest.
  const std::string squares = "0 0 1 rg 10 10 60 60 re f 1 0 0 rg 40 40 60 60 re f";
  for (const char* group : {"/Group << /S /Transparency >>", "/Group << /S /Transparency /I true >>",
                            "/Group << /S /Transparency /I true /CS /DeviceRGB >>"}) {
    Fixture f;
    f.name = std::string("group ") + group;
    f.resources = "/ExtGState << /A << /ca 0.5 >> /M << /BM /Multiply >> >> /XObject << /G 10 0 R >>";
    f.objects = {
        testpdf::StreamBody(squares, std::string("/Type /XObject /Subtype /Form /BBox [0 0 120 120] ") + group)};
    f.content = kBackdrop + "q /A gs /G Do Q q /M gs 1 0 0 1 5 5 cm /G Do Q";
    Judge(f);
  }
}

TEST_F(TransparencyLayers, SoftMasksLimitWhatIsDrawn) {
  // Object 10: the mask's group, a white-to-black ramp of bands and a half-grey square.
  const std::string maskGroup = testpdf::StreamBody(
      "1 g 0 0 40 120 re f 0.6 g 40 0 40 120 re f 0.2 g 80 0 40 120 re f 0.5 g 20 20 80 80 re f",
      "/Type /XObject /Subtype /Form /BBox [0 0 120 120] /Group << /S /Transparency /CS /DeviceRGB >>");
  // Object 11: the same shapes with alpha.
  const std::string alphaGroup = testpdf::StreamBody(
      "/H gs 0 g 0 0 60 120 re f /Q gs 0 g 60 0 60 60 re f",
      "/Type /XObject /Subtype /Form /BBox [0 0 120 120] /Group << /S /Transparency >> /Resources << /ExtGState << "
      "/H << /ca 0.5 >> /Q << /ca 0.25 >> >> >>");
  const struct {
    const char* name;
    std::string mask;
  } cases[] = {
      {"luminosity", "<< /S /Luminosity /G 10 0 R >>"},
      {"luminosity over a backdrop", "<< /S /Luminosity /G 10 0 R /BC [0.5 0.5 0.5] >>"},
      {"luminosity through a transfer function",
       "<< /S /Luminosity /G 10 0 R /TR << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >> >>"},
      {"alpha", "<< /S /Alpha /G 11 0 R >>"},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.name = std::string("soft mask by ") + c.name;
    f.resources = "/ExtGState << /S << /SMask " + c.mask + " >> /N << /SMask /None >> >>";
    f.objects = {maskGroup, alphaGroup};
    f.content = kBackdrop + "q /S gs 0 0 1 rg 0 0 120 120 re f Q q /S gs /N gs 1 0 0 rg 50 50 20 20 re f Q";
    Judge(f);
  }
}

// Knockout groups (each shape replaces what the group holds), non-isolated groups (their blend modes
// see the page under them) and the page's own group.
TEST_F(TransparencyLayers, KnockoutAndNonIsolatedGroups) {
  const std::string overlapping = "/H gs 0 0 1 rg 10 10 60 60 re f 1 0 0 rg 40 40 60 60 re f 0 1 0 rg 25 55 30 50 re f";
  const std::string multiplied = "/M gs 0.2 0.8 0.4 rg 10 10 100 100 re f 0.9 0.3 0.1 rg 30 30 60 60 re f";
  const struct {
    const char* name;
    std::string group;
    std::string content;
    std::string pageExtra;
  } cases[] = {
      {"knockout group", "/Group << /S /Transparency /K true >>", overlapping, ""},
      {"isolated knockout group", "/Group << /S /Transparency /I true /K true >>", overlapping, ""},
      {"non-isolated group with multiply inside", "/Group << /S /Transparency >>", multiplied, ""},
      {"isolated group with multiply inside", "/Group << /S /Transparency /I true >>", multiplied, ""},
      {"page group", "/Group << /S /Transparency >>", multiplied,
       "/Group << /S /Transparency /CS /DeviceRGB /I true >>"},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.name = c.name;
    f.resources = "/XObject << /G 10 0 R >> /ExtGState << /A << /ca 0.6 >> >>";
    f.objects = {testpdf::StreamBody(c.content, "/Type /XObject /Subtype /Form /BBox [0 0 120 120] " + c.group +
                                                    " /Resources << /ExtGState << /H << /ca 0.5 >> /M << /BM "
                                                    "/Multiply >> >> >>")};
    f.pageExtra = c.pageExtra;
    f.content = kBackdrop + "/G Do q /A gs 1 0 0 1 0 -60 cm /G Do Q";
    Judge(f);
  }
}

// A soft mask limits shadings and pattern paints as it limits plain colours.
TEST_F(TransparencyLayers, SoftMasksLimitShadingsAndPatterns) {
  const std::string maskGroup = testpdf::StreamBody(
      "1 g 0 0 40 120 re f 0.6 g 40 0 40 120 re f 0.2 g 80 0 40 120 re f 0.5 g 20 20 80 80 re f",
      "/Type /XObject /Subtype /Form /BBox [0 0 120 120] /Group << /S /Transparency /CS /DeviceRGB >>");
  const std::string shading =
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 120 120] /Function << /FunctionType 2 /Domain [0 1] "
      "/C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>";
  const std::string tile = testpdf::StreamBody(
      "0 0.5 0 rg 0 0 5 5 re f 0.9 0.6 0 rg 5 5 5 5 re f",
      "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 /Resources << >>");
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"shading operator", "q /S gs /Sh sh Q"},
      {"shading pattern fill", "q /S gs /Pattern cs /P scn 10 10 100 100 re f Q"},
      {"shading pattern stroke", "q /S gs /Pattern CS /P SCN 12 w 20 20 80 80 re S Q"},
      {"tiling pattern fill", "q /S gs /Pattern cs /T scn 10 10 100 100 re f Q"},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.name = std::string("soft mask over a ") + c.name;
    f.resources = "/ExtGState << /S << /SMask << /S /Luminosity /G 10 0 R >> >> >> /Shading << /Sh " + shading +
                  " >> /Pattern << /P << /PatternType 2 /Shading " + shading + " >> /T 11 0 R >>";
    f.objects = {maskGroup, tile};
    f.content = kBackdrop + c.content;
    Judge(f);
  }
}

// A luminosity mask whose group paints an axial shading with "sh", its /Matrix mapping a unit /BBox onto
// the masked area, set by "gs" under a flipped matrix: the mask's space is the matrix at "gs", then the
// group's. The stroked rectangle fades from opaque to clear.
TEST_F(TransparencyLayers, AShadedMaskSetUnderAFlippedMatrix) {
  Fixture f;
  f.name = "shaded mask under a flipped matrix";
  f.resources = "/ExtGState << /S << /SMask << /Type /Mask /S /Luminosity /G 10 0 R >> >> >>";
  f.objects = {testpdf::StreamBody("/Sh sh",
                                   "/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Matrix [100 0 0 40 10 "
                                   "30] /Group << /S /Transparency /CS /DeviceRGB >> /Resources << /Shading "
                                   "<< /Sh 11 0 R >> >>"),
               "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] /Function << /FunctionType 2 /Domain [0 "
               "1] /C0 [1] /C1 [0] /N 1 >> /Extend [true true] >>"};
  f.content = kBackdrop + "1 0 0 -1 0 120 cm /S gs 0 0 1 RG 6 w 10 30 100 40 re S";
  Judge(f);
}

// A form whose content ends on W: the clip waits for the next path the page paints, as readers do.
TEST_F(TransparencyLayers, AClipLeftPendingByAFormTakesTheNextPath) {
  Fixture f;
  f.name = "pending clip after a form";
  f.resources = "/XObject << /Fm 10 0 R >>";
  f.objects = {testpdf::StreamBody("0 0 1 rg 10 10 20 20 re f W", "/Type /XObject /Subtype /Form /BBox [0 0 120 120]")};
  f.content = "q /Fm Do 1 0 0 rg 20 20 80 80 re f 0 1 0 rg 0 0 120 120 re f Q 0 0 1 rg 100 100 20 20 re f";
  Judge(f);
}

// Optional content: object 10 is group "On", 11 group "Off" (hidden by the default configuration).
const std::string kGroups = "/OCProperties << /OCGs [10 0 R 11 0 R] /D << /ON [10 0 R] /OFF [11 0 R] >> >>";
const std::string kHiddenText = "1 0 0 rg 10 10 100 100 re f";

TEST_F(TransparencyLayers, OptionalContentShowsAsTheDocumentSays) {
  const std::string on = "<< /Type /OCG /Name (On) >>", off = "<< /Type /OCG /Name (Off) >>";
  const struct {
    const char* name;
    std::string catalog, properties, content;
    std::vector<std::string> more = {};  // objects 12, 13, ...
  } cases[] = {
      {"OFF list hides a group", kGroups, "/P1 11 0 R",
       "/OC /P1 BDC " + kHiddenText + " EMC 0 0 1 rg 30 30 20 20 re f"},
      {"ON list shows a group", kGroups, "/P1 10 0 R", "/OC /P1 BDC " + kHiddenText + " EMC"},
      {"BaseState OFF hides unlisted groups",
       "/OCProperties << /OCGs [10 0 R 11 0 R] /D << /BaseState /OFF /ON [10 0 R] >> >>", "/P1 11 0 R /P2 10 0 R",
       "/OC /P1 BDC " + kHiddenText + " EMC /OC /P2 BDC 0 1 0 rg 40 40 30 30 re f EMC"},
      {"a hidden sequence hides the shown one inside it", kGroups, "/P1 11 0 R /P2 10 0 R",
       "/OC /P1 BDC /OC /P2 BDC " + kHiddenText + " EMC EMC"},
      // A tagged sequence with its properties written in place nests like any other.
      {"properties written in place inside a hidden sequence", kGroups, "/P1 11 0 R",
       "/OC /P1 BDC /Span <</MCID 0 /Alt (a>>b)>> BDC 1 0 0 rg 10 10 40 40 re f EMC " + kHiddenText +
           " EMC 0 0 1 rg 60 60 20 20 re f"},
      {"OCMD AnyOn",
       kGroups,
       "/M 12 0 R",
       "/OC /M BDC " + kHiddenText + " EMC",
       {"<< /Type /OCMD /OCGs [10 0 R 11 0 R] >>"}},
      {"OCMD AllOn",
       kGroups,
       "/M 12 0 R",
       "/OC /M BDC " + kHiddenText + " EMC",
       {"<< /Type /OCMD /OCGs [10 0 R 11 0 R] /P /AllOn >>"}},
      {"OCMD AnyOff",
       kGroups,
       "/M 12 0 R",
       "/OC /M BDC " + kHiddenText + " EMC",
       {"<< /Type /OCMD /OCGs [10 0 R 11 0 R] /P /AnyOff >>"}},
      {"OCMD AllOff",
       kGroups,
       "/M 12 0 R",
       "/OC /M BDC " + kHiddenText + " EMC",
       {"<< /Type /OCMD /OCGs 11 0 R /P /AllOff >>"}},
      {"visibility expression",
       kGroups,
       "/M 12 0 R /N 13 0 R",
       "/OC /M BDC " + kHiddenText + " EMC /OC /N BDC 0 1 0 rg 40 40 30 30 re f EMC",
       {"<< /Type /OCMD /VE [/And 10 0 R [/Not 10 0 R]] >>", "<< /Type /OCMD /VE [/Or 11 0 R [/Not 11 0 R]] >>"}},
      // Groups the document does not list in /OCProperties /OCGs, or a document without
      // /OCProperties, hide nothing, whatever the configuration or their own usage says.
      {"a group the document does not list, under BaseState OFF",
       "/OCProperties << /OCGs [10 0 R] /D << /BaseState /OFF /ON [10 0 R] >> >>", "/P1 11 0 R",
       "/OC /P1 BDC " + kHiddenText + " EMC"},
      {"a group the document does not list, in the OFF list",
       "/OCProperties << /OCGs [10 0 R] /D << /OFF [10 0 R 11 0 R] >> >>", "/P1 11 0 R /P2 10 0 R",
       "/OC /P1 BDC " + kHiddenText + " EMC /OC /P2 BDC 0 1 0 rg 40 40 30 30 re f EMC"},
      {"a document without optional-content properties",
       "",
       "/P1 12 0 R",
       "/OC /P1 BDC " + kHiddenText + " EMC",
       {"<< /Type /OCG /Name (Usage off) /Usage << /View << /ViewState /OFF >> >> >>"}},
      {"usage applied by the configuration",
       "/OCProperties << /OCGs [12 0 R] /D << /AS [<< /Event /View "
       "/OCGs [12 0 R] /Category [/View] >>] >> >>",
       "/P1 12 0 R",
       "/OC /P1 BDC " + kHiddenText + " EMC 0 0 1 rg 30 30 20 20 re f",
       {"<< /Type /OCG /Name (Usage off) /Usage << /View << /ViewState /OFF >> >> >>"}},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.name = c.name;
    f.catalogExtra = c.catalog;
    f.resources = "/Properties << " + c.properties + " >>";
    f.objects = {on, off};
    f.objects.insert(f.objects.end(), c.more.begin(), c.more.end());
    f.content = c.content;
    Judge(f);
  }
}

TEST_F(TransparencyLayers, OptionalContentOfXObjectsAndAnnotations) {
  const std::string on = "<< /Type /OCG /Name (On) >>", off = "<< /Type /OCG /Name (Off) >>";
  const std::string image = testpdf::StreamBody(
      std::string("\xFF\x00\x00", 3),
      "/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB "
      "/OC 11 0 R");
  const std::string form =
      testpdf::StreamBody(kHiddenText, "/Type /XObject /Subtype /Form /BBox [0 0 120 120] /OC 11 0 R");
  const std::string shownForm =
      testpdf::StreamBody("0 0 1 rg 50 50 20 20 re f", "/Type /XObject /Subtype /Form /BBox [0 0 120 120] /OC 10 0 R");
  const std::string appearance =
      testpdf::StreamBody("1 0 0 rg 0 0 50 50 re f", "/Type /XObject /Subtype /Form /BBox [0 0 50 50]");
  Fixture f;
  f.name = "image, form and annotation with /OC";
  f.catalogExtra = kGroups;
  f.resources = "/XObject << /Im 12 0 R /Fm 13 0 R /Fs 14 0 R >>";
  f.objects = {on,
               off,
               image,
               form,
               shownForm,
               appearance,
               "<< /Type /Annot /Subtype /Square /Rect [10 60 60 110] /F 4 /OC 11 0 R /AP << /N 15 0 R >> >>",
               "<< /Type /Annot /Subtype /Square /Rect [60 10 110 60] /F 4 /OC 10 0 R /AP << /N 15 0 R >> >>"};
  f.pageExtra = "/Annots [16 0 R 17 0 R]";
  f.content = "q 100 0 0 100 10 10 cm /Im Do Q /Fm Do /Fs Do";
  Judge(f);
}

// Annotations without an appearance stream, over a backdrop that shows how each one blends.
TEST_F(TransparencyLayers, AnnotationsWithoutAppearanceAreDrawn) {
  const std::string quad = "/QuadPoints [20 80 100 80 20 60 100 60] /Rect [20 60 100 80]";
  const struct {
    const char* name;
    std::string annotation;
  } cases[] = {
      {"highlight", "/Subtype /Highlight /C [1 1 0] " + quad},
      {"underline", "/Subtype /Underline /C [0 0 1] " + quad},
      {"strike-out", "/Subtype /StrikeOut /C [1 0 0] " + quad},
      {"squiggly", "/Subtype /Squiggly /C [0 0.5 0] " + quad},
      {"square", "/Subtype /Square /Rect [20 20 100 100] /C [1 0 0] /IC [0 0 1] /BS << /W 4 >>"},
      {"circle", "/Subtype /Circle /Rect [20 20 100 100] /C [0 0.6 0] /Border [0 0 3]"},
      {"line", "/Subtype /Line /Rect [10 10 110 110] /L [20 20 100 90] /C [0 0 1] /BS << /W 3 >>"},
      {"polygon", "/Subtype /Polygon /Rect [10 10 110 110] /Vertices [20 20 100 30 60 100] /C [1 0 0] /IC [1 1 0]"},
      {"polyline", "/Subtype /PolyLine /Rect [10 10 110 110] /Vertices [20 20 100 30 60 100] /C [1 0 0]"},
      {"ink", "/Subtype /Ink /Rect [10 10 110 110] /InkList [[20 20 40 60 60 30 100 100]] /C [0 0 1] /BS << /W 3 >>"},
      {"half-opaque square", "/Subtype /Square /Rect [20 20 100 100] /IC [0 0 1] /C [0 0 0] /CA 0.5"},
      {"line with square and circle endings",
       "/Subtype /Line /Rect [10 10 110 110] /L [25 30 95 90] /C [0 0 1] /IC [1 1 0] /LE [/Square /Circle]"},
      {"line with arrows",
       "/Subtype /Line /Rect [10 10 110 110] /L [25 30 95 90] /C [1 0 0] /BS << /W 2 >> "
       "/LE [/OpenArrow /ClosedArrow]"},
      {"line with reversed arrows",
       "/Subtype /Line /Rect [10 10 110 110] /L [25 60 95 60] /C [1 0 0] /IC [0 1 0] /LE [/ROpenArrow /RClosedArrow]"},
      {"line with diamond and butt",
       "/Subtype /Line /Rect [10 10 110 110] /L [30 30 90 90] /C [0 0 0] /IC [0 0.5 1] "
       "/BS << /W 1.5 >> /LE [/Diamond /Butt]"},
      {"line with slash", "/Subtype /Line /Rect [10 10 110 110] /L [20 40 100 70] /C [0 0.4 0] /LE [/Slash /Slash]"},
      {"polyline with endings",
       "/Subtype /PolyLine /Rect [10 10 110 110] /Vertices [20 20 100 30 60 100] /C [1 0 0] /LE [/Circle /OpenArrow]"},
      {"free text",
       "/Subtype /FreeText /Rect [10 30 110 100] /DA (/Helv 11 Tf 0 0 1 rg) /Contents (Free text "
       "wraps inside its box) /C [1 1 0.8]"},
      {"free text centred without border",
       "/Subtype /FreeText /Rect [10 10 110 60] /DA (0 g /Cour 9 Tf) /Q 1 /Border [0 0 0] /Contents (Centred\rlines)"},
      {"free text to the right",
       "/Subtype /FreeText /Rect [5 70 115 115] /DA (/TiRo 14 Tf 1 0 0 rg) /Q 2 "
       "/BS << /W 2 >> /Contents (Right)"},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.name = c.name;
    f.objects = {"<< /Type /Annot /F 4 " + c.annotation + " >>"};
    f.pageExtra = "/Annots [10 0 R]";
    f.content = kBackdrop;
    Judge(f);
  }
}

}  // namespace
