// Pages whose fonts were drawn wrong on real files (the corpus copies) and on small files written in
// the form of real ones we may not hand over, each judged by the outside renderer that draws it right:
// by PSNR and by the ink of the page, where the judge has ink ours must have it, and nowhere else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/pdf/render/RenderedPagesTest.h"
#include "tests/pdf/render/interpreter/PageJudges.h"
#include "tests/support/image_compare.h"
#include "tests/support/judges.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/test_env.h"

namespace {

std::string CorpusFile(const std::string& path) { return testenv::ReadFile(testenv::CorpusDir() / path); }

// Ink of ours on or next to nearly every pixel the judge inks, and the other way round: glyphs left
// out, moved along the line or drawn as boxes fail it, where a PSNR over a mostly white page may not.
::testing::AssertionResult SameInk(const platform::Bitmap& ours, const platform::Bitmap& judge, double least = 0.9) {
  const ::testing::AssertionResult found = testenv::InkWhereJudgeHasInk(ours, judge, least);
  const ::testing::AssertionResult placed = testenv::InkWhereJudgeHasInk(judge, ours, least);
  auto result = found && placed ? ::testing::AssertionSuccess() : ::testing::AssertionFailure();
  return result << found.message() << "; the other way round: " << placed.message();
}

// A symbolic TrueType subset without /Encoding whose program keeps nothing but a format 0 map of the
// Unicode platform and no glyph names: its codes go straight through that map.
std::string SymbolicSubsetWithUnicodePlatformMap() { return CorpusFile("pdf/issue5501.pdf"); }

// A TrueType font that is not embedded and comes without /Widths, /FirstChar, /LastChar or
// /FontDescriptor: the advances are the stand-in's own. Plain Tj, TJ with kerning, and Tj under a
// scaled CTM.
std::string TrueTypeWithoutWidths() {
  testpdf::PdfBuilder pdf("1.7");
  pdf.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Add(3,
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> "
          ">> >>");
  pdf.Add(4, testpdf::StreamBody("BT /F1 28 Tf 40 700 Td (Lilac windmills turning) Tj ET\n"
                                 "BT /F1 28 Tf 40 640 Td [(Fi) 40 (ve jolly) -200 (minstrels)] TJ ET\n"
                                 "q .75 0 0 .75 0 792 cm q .2 0 0 .2 0 0 cm BT /F1 160 Tf 300 -1200 Td "
                                 "(bright quilting needle) Tj ET Q Q\n"));
  pdf.Add(5, "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /Encoding /WinAnsiEncoding >>");
  return pdf.Build();
}

// One page per predefined CMap: a Type0 font over a CIDFontType0 that is not embedded, with a ToUnicode
// map covering only a code the page does not show; two words by their codes in that CMap, by Tj and by TJ.
struct CMapPage {
  const char* cmap;
  const char* baseFont;
  const char* ordering;
  std::string tj;   // hex codes
  std::string tja;  // hex codes, split in half around a kerning number
};

std::string PredefinedCMapsWithNarrowToUnicode() {
  const std::vector<CMapPage> pages = {
      {"UniJIS-UCS2-H", "Ryumin-Light", "Japan1", "305D30893068", "96F26D77"},
      {"UniJIS-UCS2-V", "Ryumin-Light", "Japan1", "305D30893068", "96F26D77"},
      {"GBK-EUC-V", "STSong-Light", "GB1", "CCECBFD5", "D4C6BAA3"},
      {"KSC-EUC-H", "HYSMyeongJo-Medium", "Korea1", "C7CFB4C3", "B9D9B4D9"},
      {"B5pc-H", "MSung-Light", "CNS1", "A4D1AAC5", "B6B3AEFC"},
      {"UniKS-UTF8-V", "HYSMyeongJo-Medium", "Korea1", "ED9598EB8A98", "EBB094EB8BA4"},
  };
  const std::string toUnicode =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo << /Registry (Adobe) /Ordering "
      "(UCS) /Supplement 0 >> def\n/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n<0000> "
      "<FFFF>\nendcodespacerange\n1 beginbfchar\n<0041> <0041>\nendbfchar\nendcmap\nCMapName currentdict /CMap "
      "defineresource pop\nend\nend\n";
  testpdf::PdfBuilder pdf("1.7");
  pdf.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  int n = 3;
  for (const CMapPage& page : pages) {
    const std::string cmap = page.cmap;
    const bool vertical = cmap.substr(cmap.size() - 2) == "-V";
    const std::string first = "<" + page.tja.substr(0, page.tja.size() / 2) + ">";
    const std::string second = "<" + page.tja.substr(page.tja.size() / 2) + ">";
    const std::string content = vertical ? "BT /F1 36 Tf 120 260 Td <" + page.tj + "> Tj ET BT /F1 36 Tf 200 260 Td [" +
                                               first + " 200 " + second + "] TJ ET"
                                         : "BT /F1 36 Tf 30 200 Td <" + page.tj + "> Tj ET BT /F1 36 Tf 30 120 Td [" +
                                               first + " 200 " + second + "] TJ ET";
    kids += std::to_string(n) + " 0 R ";
    pdf.Add(n, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents " + std::to_string(n + 1) +
                   " 0 R /Resources << /Font << /F1 " + std::to_string(n + 2) + " 0 R >> >> >>");
    pdf.Add(n + 1, testpdf::StreamBody(content));
    pdf.Add(n + 2, "<< /Type /Font /Subtype /Type0 /BaseFont /" + std::string(page.baseFont) + " /Encoding /" + cmap +
                       " /DescendantFonts [" + std::to_string(n + 3) + " 0 R] /ToUnicode " + std::to_string(n + 5) +
                       " 0 R >>");
    pdf.Add(n + 3, "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /" + std::string(page.baseFont) +
                       " /CIDSystemInfo << /Registry (Adobe) /Ordering (" + page.ordering +
                       ") /Supplement 2 >> /FontDescriptor " + std::to_string(n + 4) + " 0 R /DW 1000 >>");
    pdf.Add(n + 4, "<< /Type /FontDescriptor /FontName /" + std::string(page.baseFont) +
                       " /Flags 4 /FontBBox [0 -140 1000 880] /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight "
                       "700 /StemV 80 >>");
    pdf.Add(n + 5, testpdf::StreamBody(toUnicode));
    n += 6;
  }
  pdf.Add(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  return pdf.Build();
}

class RealFontPages : public TRenderedPagesTest {
 protected:
  void SetUp() override {
    TRenderedPagesTest::SetUp();
    ASSERT_TRUE(testenv::HaveJudge("mutool")) << "mutool is missing: run scripts/setup";
    ASSERT_TRUE(testenv::HaveJudge("pdftoppm")) << "pdftoppm is missing: run scripts/setup";
  }
};

TEST_F(RealFontPages, SymbolicSubsetTakesItsCodesThroughTheOnlyMapItHas) {
  const std::string pdf = SymbolicSubsetWithUnicodePlatformMap();
  const pagejudges::Pictures pictures = pagejudges::Render(pdf, 150);
  pagejudges::Dump("TL_FONT_PAGES_DUMP", "symbolic subset", pdf, pictures);
  // Both peers draw the words from the embedded program, as we do; .notdef boxes fail here.
  EXPECT_TRUE(SameInk(pictures.ours, pictures.mutool));
  EXPECT_TRUE(SameInk(pictures.ours, pictures.pdftoppm));
  EXPECT_TRUE(pagejudges::LikeMutool(pictures));
  // The judge itself: a blank page of the same size fails it.
  platform::Bitmap blank(pictures.mutool.Width(), pictures.mutool.Height(), platform::PixelFormat::Bgr24);
  blank.Fill(0xFFFFFFFF);
  EXPECT_FALSE(SameInk(blank, pictures.mutool));
}

TEST_F(RealFontPages, TrueTypeWithoutWidthsAdvancesByTheStandInsWidths) {
  const std::vector<std::pair<const char*, std::string>> cases = {{"toy.pdf", CorpusFile("pdf/toy.pdf")},
                                                                  {"written without widths", TrueTypeWithoutWidths()}};
  for (const auto& [name, pdf] : cases) {
    SCOPED_TRACE(name);
    const pagejudges::Pictures pictures = pagejudges::Render(pdf, 100);
    pagejudges::Dump("TL_FONT_PAGES_DUMP", name, pdf, pictures);
    EXPECT_TRUE(SameInk(pictures.ours, pictures.mutool));
    EXPECT_TRUE(pagejudges::LikeMutool(pictures, 35));
  }
}

// mutool draws other glyphs for a CID font without a descriptor: pdftoppm is the judge.
TEST_F(RealFontPages, CIDFontWithoutDescriptorDrawsItsCharactersDownTheColumn) {
  const std::string pdf = CorpusFile("pdf/simple3.pdf");
  const pagejudges::Pictures pictures = pagejudges::Render(pdf, 100);
  pagejudges::Dump("TL_FONT_PAGES_DUMP", "simple3", pdf, pictures);
  EXPECT_TRUE(SameInk(pictures.ours, pictures.pdftoppm));
  EXPECT_TRUE(pagejudges::LikePdftoppm(pictures));
}

TEST_F(RealFontPages, PredefinedCMapGlyphsComeFromTheCollectionNotFromANarrowToUnicode) {
  const std::string pdf = PredefinedCMapsWithNarrowToUnicode();
  for (int page = 1; page <= 6; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const pagejudges::Pictures pictures = pagejudges::Render(pdf, 100, page);
    pagejudges::Dump("TL_FONT_PAGES_DUMP", "predefined CMap " + std::to_string(page), pdf, pictures);
    // The glyphs are a small part of the page: a PSNR alone would let a blank one pass.
    EXPECT_TRUE(SameInk(pictures.ours, pictures.pdftoppm));
  }
}

}  // namespace
