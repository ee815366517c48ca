// Page texts of small one-page PDFs, each made to show one way text went missing or came out wrong in
// search texts, judged by pdftotext on the same file (mutool where the crop box counts: pdftotext
// reads the whole media box): every word the judge reads must be in our page text, and what our text
// must (not) hold besides.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/core/facade/TVellix.h"
#include "pdf/render/VellixRenderServices.h"
#include "tests/pdf/render/fonts/FontTestSupport.h"
#include "tests/pdf/render/text/WordRecall.h"
#include "tests/support/judges.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/test_env.h"

namespace {

// A ToUnicode CMap for one-byte codes: pairs of code and UTF-16 value, both as hexadecimal.
std::string ToUnicode(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string text =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Test def 1 "
      "begincodespacerange <00> <FF> endcodespacerange " +
      std::to_string(pairs.size()) + " beginbfchar ";
  for (const auto& [code, value] : pairs) text += "<" + code + "> <" + value + "> ";
  return text + "endbfchar endcmap CMapName currentdict /CMap defineresource pop end end";
}

struct Case {
  const char* name;
  std::string content;
  std::vector<const char*> mustHold;  // UTF-8 pieces our text holds
  std::vector<const char*> mustLack;  // pieces it must not hold
  std::string pageExtra = {};         // entries added to the page dictionary
  bool mutool = false;                // judged by mutool, which keeps to the crop box (pdftotext does not)
};

class PageTextCasesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fonttest::UseTestFontConfig();
    InstallVellixRenderServices();
  }
  void TearDown() override { RegisterPDFRenderServices(nullptr); }

  // The page with fonts F1 (Helvetica), F2 (Courier), F3 (Helvetica with a ToUnicode map giving
  // digits, a point, a form feed and a ligature to codes 1 to 5), F4 (Helvetica whose space is
  // 40 thousandths wide), F5 (Helvetica naming symbol glyphs), and the form X1 holding a line of text
  // in a font of its own resources.
  std::filesystem::path Write(const Case& c) {
    testpdf::PdfBuilder pdf;
    pdf.AddAll(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + c.pageExtra +
             " /Resources << /Font << /F1 5 0 R /F2 6 0 R /F3 7 0 R /F4 9 0 R /F5 10 0 R >> /XObject << /X1 11 0 R "
             ">> >> /Contents 4 0 R >>",
         testpdf::StreamBody(c.content),
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /ToUnicode 8 0 R >>",
         testpdf::StreamBody(ToUnicode({{"01", "0031"},
                                        {"02", "002E"},
                                        {"03", "000C"},
                                        {"04", "FB03"},
                                        {"05", "FB01"},
                                        {"20", "0020"},
                                        {"41", "0041"},
                                        {"6F", "006F"},
                                        {"63", "0063"},
                                        {"65", "0065"},
                                        {"6E", "006E"},
                                        {"64", "0064"}})),
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 122 /Widths [40" + Widths() +
             "] /Encoding /WinAnsiEncoding >>",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /BaseEncoding /WinAnsiEncoding "
         "/Differences [1 /arrowright /summation /infinity /integral] >> >>",
         testpdf::StreamBody("BT /G1 12 Tf 0 10 Td (Footer line of the form) Tj ET",
                             "/Type /XObject /Subtype /Form /BBox [0 0 400 100] /Resources << /Font << /G1 5 0 R >> "
                             ">>")});
    const auto file = dir_ / "case.pdf";
    testenv::WriteFile(file, pdf.Build());
    return file;
  }

  // Widths of codes 33..122 for F4: 500 each.
  static std::string Widths() {
    std::string w;
    for (int code = 33; code <= 122; ++code) w += " 500";
    return w;
  }

  testenv::TempDir dir_;
};

TEST_F(PageTextCasesTest, EachCaseHoldsEveryWordPdftotextReads) {
  ASSERT_TRUE(testenv::HaveJudge("pdftotext")) << "pdftotext is needed as the judge of page texts";
  ASSERT_TRUE(testenv::HaveJudge("mutool")) << "mutool is needed as the judge of cropped page texts";
  const Case cases[] = {
      {"text inside a form XObject",
       "BT /F1 12 Tf 72 700 Td (Body text above) Tj ET q 1 0 0 1 72 600 cm /X1 Do Q",
       {"Body text above", "Footer line of the form"},
       {}},
      {"ligature characters are spelled out",
       "BT /F3 12 Tf 72 700 Td <6F046365> Tj ET",
       {"office"},
       {"\xEF\xAC\x83", "\xEF\xAC\x81"}},
      {"codes below 32 that ToUnicode maps to digits stay",
       "BT /F3 12 Tf 72 700 Td <41> Tj ( ) Tj <010201> Tj ET",
       {"A 1.1"},
       {}},
      {"a code mapped to a form feed leaves none behind",
       "BT /F3 12 Tf 72 700 Td <41> Tj <03> Tj <41> Tj ET",
       {"A"},
       {"\f"}},
      {"a kern of a fifth of the font size parts words in a wide-spaced font",
       "BT /F2 12 Tf 72 700 Td [(LaTeX) -200 (support)] TJ ET",
       {"LaTeX support"},
       {"LaTeXsupport"}},
      {"a move of the text position parts words",
       "BT /F2 12 Tf 72 700 Td (Open) Tj 31.2 0 Td (Sans) Tj ET",
       {"Open Sans"},
       {"OpenSans"}},
      {"letter spacing keeps a word whole", "BT /F4 20 Tf 1.5 Tc 72 700 Td (Spaced) Tj ET", {"Spaced"}, {"S p"}},
      {"text outside the crop box is left out",
       "BT /F1 12 Tf 50 300 Td (Inside) Tj ET BT /F1 12 Tf 400 600 Td (Outside) Tj ET "
       "q 1 0 0 1 350 0 cm BT /F1 12 Tf 50 300 Td (Moved) Tj ET Q",
       {"Inside"},
       {"Outside", "Moved"},
       "/CropBox [0 0 300 400]",
       true},
      {"a free-text annotation's words are read from its appearance",
       "BT /F1 12 Tf 72 700 Td (Body text above) Tj ET",
       {"Body text above", "Footer line of the form"},
       {},
       "/Annots [<< /Type /Annot /Subtype /FreeText /Rect [72 500 472 600] /AP << /N 11 0 R >> >>]"},
      {"a form field shows the appearance of its state",
       "BT /F1 12 Tf 72 700 Td (Body text above) Tj ET",
       {"Body text above", "Footer line of the form"},
       {},
       "/Annots [<< /Type /Annot /Subtype /Widget /FT /Btn /Rect [72 500 472 600] /AS /On "
       "/AP << /N << /On 11 0 R >> >> >>]"},
      {"symbols keep their characters",
       "BT /F5 12 Tf 72 700 Td <01> Tj ( ) Tj <020304> Tj ET",
       {"\xE2\x86\x92", "\xE2\x88\x91\xE2\x88\x9E\xE2\x88\xAB"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = Write(c);
    TVellix facade;
    ASSERT_GT(facade.OpenDocumentFile(file.string()), 0);
    ASSERT_EQ(facade.ActivatePage(1), 1);
    const std::string ours = facade.PageTextContent(0);
    const testenv::JudgeResult judged =
        c.mutool ? testenv::RunJudge({"mutool", "draw", "-q", "-F", "txt", "-o", "-", file.string()})
                 : testenv::RunJudge({"pdftotext", "-enc", "UTF-8", file.string(), "-"});
    ASSERT_EQ(judged.exitCode, 0) << judged.Output();
    const std::string& judge = judged.out;
    wordrecall::Recall recall;
    recall.Add(ours, judge);
    EXPECT_EQ(recall.Value(), 1.0) << "ours: " << ours << "\npdftotext: " << judge << "\nmissing: " << recall.Missing();
    for (const char* piece : c.mustHold) EXPECT_NE(ours.find(piece), std::string::npos) << piece << " in " << ours;
    for (const char* piece : c.mustLack) EXPECT_EQ(ours.find(piece), std::string::npos) << piece << " in " << ours;
    for (const char ch : ours) EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 && ch != '\r' && ch != '\n');
  }
}

// The plain text and the line list read forms alike; a form that shows itself is read once.
TEST_F(PageTextCasesTest, FormsInEveryTextOptionAndNoEndlessNesting) {
  testpdf::PdfBuilder pdf;
  pdf.AddAll({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> "
              "/XObject << /X1 6 0 R >> >> /Contents 4 0 R >>",
              testpdf::StreamBody("/X1 Do"),
              "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
              testpdf::StreamBody("BT /F1 12 Tf 72 700 Td (Again) Tj ET /X1 Do",
                                  "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources 7 0 R"),
              "<< /Font << /F1 5 0 R >> /XObject << /X1 6 0 R >> >>"});
  const auto file = dir_ / "self.pdf";
  testenv::WriteFile(file, pdf.Build());
  TVellix facade;
  ASSERT_GT(facade.OpenDocumentFile(file.string()), 0);
  ASSERT_EQ(facade.ActivatePage(1), 1);
  EXPECT_EQ(facade.PageTextContent(0), "\r\n\r\nAgain");
  const std::string lines = facade.PageTextContent(2);
  EXPECT_NE(lines.find("\"Helvetica\",\"Again\""), std::string::npos) << lines;
  EXPECT_EQ(lines.find("Again", lines.find("Again") + 1), std::string::npos) << lines;
  EXPECT_NE(facade.PageTextContent(3).find("Again"), std::string::npos);
}

}  // namespace
