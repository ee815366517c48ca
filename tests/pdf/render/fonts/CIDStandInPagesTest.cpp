// CID fonts that are not embedded and name a predefined CMap, drawn with an installed face of their
// collection's script (a Latin name with its Latin stand-in), across and down columns, judged against
// pdftoppm in pixels: the glyphs are drawn and the pen moves on by the font's metrics, so the strings
// that follow land where the judge puts them. pdftoppm takes its stand-in from fontconfig, as we do;
// mutool draws these with a face of its own of another family (a serif Mincho where fontconfig gives
// a sans), which scores no better against it than a blank page does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pdf/core/facade/TPDFRenderServices.h"
#include "pdf/render/VellixRenderServices.h"
#include "platform/graphics/png_codec.h"
#include "tests/pdf/render/RenderedPagesTest.h"
#include "tests/pdf/render/fonts/FontTestSupport.h"
#include "tests/pdf/render/interpreter/PageJudges.h"
#include "tests/support/judges.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/test_env.h"

namespace {

struct Case {
  const char* name;
  std::string pdf;
};

// A page of `box` showing `content` in /F1: a Type0 font over a CID font without a program.
std::string Page(const std::string& content, const std::string& encoding, const std::string& subtype,
                 const std::string& name, const std::string& ordering, int flags, const std::string& box) {
  testpdf::PdfBuilder pdf;
  pdf.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [" + box +
                 "] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>");
  pdf.Add(4, testpdf::StreamBody(content));
  pdf.Add(5, "<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /" + encoding +
                 " /DescendantFonts [6 0 R] >>");
  pdf.Add(6, "<< /Type /Font /Subtype /" + subtype + " /BaseFont /" + name +
                 " /CIDSystemInfo << /Registry (Adobe) /Ordering (" + ordering +
                 ") /Supplement 2 >> /DW 1000 /FontDescriptor 7 0 R >>");
  pdf.Add(7, "<< /Type /FontDescriptor /FontName /" + name + " /Flags " + std::to_string(flags) +
                 " /FontBBox [0 -141 1000 859] /ItalicAngle 0 /Ascent 859 /Descent -141 /CapHeight 700 /StemV 80 >>");
  return pdf.Build();
}

std::vector<Case> Cases() {
  return {
      // 日本語の縦書き and 右から左へ読む in JIS X 0208 codes, two columns down from the top, and a third
      // string that continues the second column where the pen stopped.
      {"Ryumin-Light down columns in the predefined CMap V",
       Page("BT /F1 20 Tf 1 0 0 1 130 200 Tm <467C4B5C386C244E3D443D71242D> Tj 1 0 0 1 100 200 Tm <3126242B2469> Tj "
            "<3A38245846492460> Tj ET",
            "V", "CIDFontType0", "Ryumin-Light", "Japan1", 6, "0 0 170 210")},
      // The same across in H.
      {"Ryumin-Light across in the predefined CMap H",
       Page("BT /F1 20 Tf 10 20 Td <467C4B5C386C> Tj <244E3D443D71242D> Tj ET", "H", "CIDFontType0", "Ryumin-Light",
            "Japan1", 6, "0 0 170 50")},
      // A CID TrueType font with a Latin name, in UTF-16 codes of the GB1 collection, down a column.
      {"Helvetica in UniGB-UTF16-V",
       Page("BT /F1 20 Tf 1 0 0 1 30 290 Tm <00480065006C006C006F00200057006F0072006C00640021> Tj ET", "UniGB-UTF16-V",
            "CIDFontType2", "Helvetica", "GB1", 32, "0 0 60 300")},
      // The same name showing Chinese: the face of the script draws what the Latin stand-in lacks.
      {"Helvetica showing Chinese in UniGB-UTF16-H", Page("BT /F1 20 Tf 10 20 Td <00414E2D6587> Tj ET", "UniGB-UTF16-H",
                                                          "CIDFontType2", "Helvetica", "GB1", 32, "0 0 120 50")},
      // Chinese in GBK codes down a column.
      {"SimSun in GBK-EUC-V", Page("BT /F1 20 Tf 1 0 0 1 30 200 Tm <D6D0CEC4CEC4B1BECCE1C8A1B2E2CAD4> Tj ET",
                                   "GBK-EUC-V", "CIDFontType2", "SimSun", "GB1", 6, "0 0 60 210")},
  };
}

class CIDStandInPages : public TRenderedPagesTest {
 protected:
  void SetUp() override {
    TRenderedPagesTest::SetUp();
    ASSERT_TRUE(testenv::HaveJudge("pdftoppm")) << "pdftoppm is missing: run scripts/setup";
  }
};

TEST_F(CIDStandInPages, DrawLikePdftoppm) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const pagejudges::Pictures pictures = pagejudges::Render(c.pdf, 144);
    EXPECT_TRUE(pagejudges::LikePdftoppm(pictures));
    pagejudges::Dump("TL_FONT_PAGES_DUMP", c.name, c.pdf, pictures);
  }
}

}  // namespace
