// Annotations and form fields as other readers show them, each on a small page drawn through the
// document facade and judged in pixels against mutool (at least 30 dB, or within 1 dB of pdftoppm's
// agreement with it): annotations that bring no appearance (written in place in /Annots too), those
// that do not turn with their page, and text fields, combo boxes and list boxes without appearances.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/core/facade/TPDFRenderServices.h"
#include "pdf/render/VellixRenderServices.h"
#include "platform/graphics/png_codec.h"
#include "tests/pdf/render/fonts/FontTestSupport.h"
#include "tests/pdf/render/graphics/ReferenceRender.h"
#include "tests/pdf/render/interpreter/PageJudges.h"
#include "tests/support/judges.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/test_env.h"

namespace {

struct PageCase {
  std::string name;
  std::string pdf;
  std::string bare;  // the same page without its annotations
  // The judges agree on what the annotations show: ours must come nearer to mutool's picture than
  // the bare page does.
  bool agreed = true;
};

// A one-page document: the catalog's and the page's extra entries, the page content, objects 5, 6 ...
std::string Document(const std::string& catalog, const std::string& page, const std::string& content,
                     const std::vector<std::string>& objects) {
  testpdf::PdfBuilder pdf;
  pdf.Add(1, "<< /Type /Catalog /Pages 2 0 R " + catalog + " >>");
  pdf.Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Add(3,
          "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont "
          "/Helvetica >> >> >> /Contents 4 0 R " +
              page + " >>");
  pdf.Add(4, testpdf::StreamBody(content));
  int number = 5;
  for (const std::string& body : objects) pdf.Add(number++, body);
  return pdf.Build();
}

class AnnotationPages : public ::testing::Test {
 protected:
  void SetUp() override {
    fonttest::UseTestFontConfig();
    ASSERT_TRUE(testenv::HaveJudge("mutool")) << "mutool is missing: run scripts/setup";
    ASSERT_TRUE(testenv::HaveJudge("pdftoppm")) << "pdftoppm is missing: run scripts/setup";
    InstallVellixRenderServices();
  }
  void TearDown() override { RegisterPDFRenderServices(nullptr); }

  // Like mutool, and, where the judges agree, nearer to mutool's picture than mutool's picture of the
  // bare page is: where they disagree much (a list box's selection) drawing nothing would still come
  // within 1 dB of pdftoppm.
  static void Judge(const std::vector<PageCase>& cases, int dpi) {
    for (const PageCase& c : cases) {
      SCOPED_TRACE(c.name);
      const pagejudges::Pictures pictures = pagejudges::Render(c.pdf, dpi);
      EXPECT_TRUE(pagejudges::LikeMutool(pictures));
      const pagejudges::Pictures bare = pagejudges::Render(c.bare, dpi);
      if (c.agreed && !pictures.ours.Empty() && !pictures.mutool.Empty() && !bare.mutool.Empty()) {
        EXPECT_GE(reference::Psnr(pictures.ours, pictures.mutool), reference::Psnr(bare.mutool, pictures.mutool) + 3);
      }
      pagejudges::Dump("TL_ANNOTATION_PAGES_DUMP", c.name, c.pdf, pictures);
    }
  }
};

// A case whose page shows `annots`, and the same page without them.
PageCase Case(std::string name, const std::string& catalog, const std::string& page, const std::string& content,
              const std::string& annots, const std::vector<std::string>& objects, bool agreed = true) {
  return {std::move(name), Document(catalog, page + " /Annots " + annots, content, objects),
          Document(catalog, page, content, objects), agreed};
}

const std::string kHighlight =
    "<< /Type /Annot /Subtype /Highlight /Rect [20 140 180 170] /QuadPoints [20 170 180 170 20 140 180 140] "
    "/C [1 1 0] /F 4 ";
const std::string kInk =
    "<< /Type /Annot /Subtype /Ink /Rect [20 20 180 100] /InkList [[30 30 60 90 90 30 120 90 150 30]] /C [1 0 0] "
    "/BS << /W 3 >> /F 4 ";
const std::string kNote = "<< /Type /Annot /Subtype /Text /Rect [150 150 170 170] /C [0 0.5 1] /Contents (note) /F 4 ";
const std::string kText = "BT /F1 20 Tf 25 150 Td (Highlighted) Tj ET";
const std::string kBox = "/MediaBox [0 0 200 200]";

TEST_F(AnnotationPages, AnnotationsWithoutAppearancesAreDrawn) {
  std::vector<PageCase> cases;
  cases.push_back(Case("highlight, ink and text note", "", kBox, kText, "[5 0 R 6 0 R 7 0 R]",
                       {kHighlight + ">>", kInk + ">>", kNote + ">>"}));
  cases.push_back(
      Case("written in place in Annots", "", kBox, kText, "[" + kHighlight + ">> " + kInk + ">> " + kNote + ">>]", {}));
  cases.push_back(Case("in place in an Annots array of its own", "", kBox, kText, "5 0 R",
                       {"[" + kHighlight + ">> " + kInk + ">> " + kNote + ">>]"}));
  cases.push_back(Case("an appearance dictionary without a normal appearance", "", kBox, kText, "[5 0 R 6 0 R]",
                       {kHighlight + "/AP << >> >>", kInk + "/AP << /N << >> >> >>"}));
  cases.push_back(Case("a highlight without a colour is black", "", kBox, kText, "[5 0 R]",
                       {"<< /Type /Annot /Subtype /Highlight /Rect [20 140 180 170] /QuadPoints [20 170 180 170 20 "
                        "140 180 140] /F 4 >>"}));
  cases.push_back(
      Case("constant opacity", "", kBox, kText, "[5 0 R 6 0 R]", {kHighlight + "/CA 0.5 >>", kInk + "/CA 0.4 >>"}));
  Judge(cases, 72);
}

// The NoRotate flag (16): the appearance stands upright where the page puts the upper-left corner of
// its rectangle, on pages turned every way.
TEST_F(AnnotationPages, AnnotationsThatDoNotTurnWithThePage) {
  const std::string appearance = testpdf::StreamBody("1 0 0 rg 0 0 60 30 re f 0 0 1 rg 0 20 10 10 re f",
                                                     "/Type /XObject /Subtype /Form /BBox [0 0 60 30]");
  std::vector<PageCase> cases;
  for (const int rotate : {90, 180, 270}) {
    for (const int flags : {16, 0}) {
      cases.push_back(Case("page turned " + std::to_string(rotate) + (flags ? ", NoRotate" : ", turning with it"), "",
                           "/MediaBox [0 0 200 300] /Rotate " + std::to_string(rotate), "0 0 0 RG 0 0 m 200 300 l S",
                           "[5 0 R 7 0 R]",
                           {"<< /Type /Annot /Subtype /Square /Rect [40 120 100 150] /F " + std::to_string(flags) +
                                " /AP << /N 6 0 R >> >>",
                            appearance, kNote + "/Rect [120 250 140 270] /F " + std::to_string(flags + 8) + " >>"}));
    }
  }
  Judge(cases, 72);
}

// Text fields, combo boxes and list boxes without appearances: their value or options in the font,
// size and colour of /DA (the form's when the field has none), over /MK's background and border.
TEST_F(AnnotationPages, FormFieldsWithoutAppearancesShowTheirValues) {
  const std::string form = "/AcroForm << /Fields [5 0 R] /DA (/Helv 0 Tf 0 g) >>";
  const std::string options = "/Opt [(Apple) (Banana) (Cherry) (Date) (Elder) (Fig) (Grape) (Honey) (Ice)]";
  // mutool shows no selection, pdftoppm a black one, Acrobat a light blue one (ours).
  auto field = [&](std::string name, const std::string& entries, bool agreed = true) {
    return Case(std::move(name), form, kBox, "0 0 1 RG 10 10 m 190 10 l S", "[5 0 R]",
                {"<< /Type /Annot /Subtype /Widget /F 4 /T (f) " + entries + " >>"}, agreed);
  };
  std::vector<PageCase> cases;
  cases.push_back(field("list box", "/FT /Ch /Rect [20 40 180 160] " + options + " /DA (/Helv 12 Tf 0 0 1 rg)"));
  cases.push_back(field("list box from a top index, background and border",
                        "/FT /Ch /Rect [20 40 180 160] " + options +
                            " /TI 2 /DA (/Helv 14 Tf 0 g) /MK << /BG [0.9 0.9 0.9] /BC [1 0 0] >>"));
  cases.push_back(field("list box of export and display pairs, the form's size",
                        "/FT /Ch /Rect [20 40 180 160] /Opt [[(a) (Apple)] [(b) (Banana)] [(c) (Cherry)]]"));
  cases.push_back(field("list box, value selected",
                        "/FT /Ch /Rect [20 40 180 160] " + options + " /V (Cherry) /DA (/Helv 12 Tf 0 0 1 rg)", false));
  cases.push_back(field("list box, index selected",
                        "/FT /Ch /Rect [20 40 180 160] " + options + " /V (Elder) /I [4] /TI 2 /DA (/Helv 14 Tf 0 g)",
                        false));
  cases.push_back(field("list box, several selected",
                        "/FT /Ch /Ff 2097152 /Rect [20 40 180 160] /Opt [(Apple) (Banana) (Cherry) (Date)] "
                        "/V [(Apple) (Date)] /DA (/TiRo 12 Tf 0 g)",
                        false));
  cases.push_back(field("combo box",
                        "/FT /Ch /Ff 131072 /Rect [20 80 180 110] /Opt [(Apple) (Banana)] /V (Banana) "
                        "/DA (/Helv 12 Tf 0 g)"));
  cases.push_back(field("text field", "/FT /Tx /Rect [20 80 180 110] /V (Hello) /DA (/Helv 12 Tf 0 0.5 0 rg)"));
  cases.push_back(field("text field sized to its box", "/FT /Tx /Rect [20 80 180 110] /V (HHH)"));
  cases.push_back(field("text field centred", "/FT /Tx /Q 1 /Rect [20 80 180 110] /V (Hello) /DA (/Helv 12 Tf 0 g)"));
  cases.push_back(
      field("text field to the right", "/FT /Tx /Q 2 /Rect [20 80 180 110] /V (Hello) /DA (/Helv 12 Tf 0 g)"));
  cases.push_back(field("multiline text field",
                        "/FT /Tx /Ff 4096 /Rect [20 40 180 160] /V (Lines of text that are "
                        "broken where they meet the border of the field) /DA (/Helv 12 Tf 0 g)"));
  Judge(cases, 144);
}

}  // namespace
