// Page texts of Chinese, Japanese and Korean fonts that come without a ToUnicode map (their codes
// reach Unicode through a predefined CMap and the character collection's CID table), of a ToUnicode
// map written with cid sections, and of vertical writing, judged by pdftotext on the same file:
// our text holds the characters the judge reads (character recall), and a column reads as one line.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "pdf/core/facade/TVellix.h"
#include "pdf/render/VellixRenderServices.h"
#include "platform/text.h"
#include "tests/pdf/render/RenderedPagesTest.h"
#include "tests/pdf/render/fonts/FontTestSupport.h"
#include "tests/pdf/render/text/WordRecall.h"
#include "tests/support/judges.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/test_env.h"

namespace {

// A one-page PDF whose content shows text in /F1, the Type0 font `type0` (object 5) over the CID font
// `cidFont` (object 6); `more` follow as objects 7, 8 ...
std::string CIDPage(const std::string& content, const std::string& type0, const std::string& cidFont,
                    const std::vector<std::string>& more = {}) {
  testpdf::PdfBuilder pdf;
  pdf.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Add(3,
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 "
          "R >>");
  pdf.Add(4, testpdf::StreamBody(content));
  pdf.Add(5, type0);
  pdf.Add(6, cidFont);
  int number = 7;
  for (const std::string& body : more) pdf.Add(number++, body);
  return pdf.Build();
}

std::string Type0(const std::string& name, const std::string& encoding, const std::string& extra = {}) {
  return "<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding " + encoding + " /DescendantFonts [6 0 R] " +
         extra + " >>";
}

std::string CIDFont(const std::string& subtype, const std::string& name, const std::string& ordering) {
  return "<< /Type /Font /Subtype /" + subtype + " /BaseFont /" + name + " /CIDSystemInfo << /Registry (Adobe) " +
         "/Ordering (" + ordering + ") /Supplement 2 >> /DW 1000 >>";
}

// The characters of a UTF-8 text apart from white space, one string each.
std::vector<std::string> Characters(const std::string& text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::string c = text.substr(i, length);
    i += length;
    if (c != " " && c != "\r" && c != "\n" && c != "\f" && c != "\t") out.push_back(c);
  }
  return out;
}

// The share of the judge's characters (as a multiset) that our text holds.
double CharacterRecall(const std::string& ours, const std::string& judge) {
  std::map<std::string, int> have;
  for (const std::string& c : Characters(ours)) ++have[c];
  size_t found = 0, total = 0;
  for (const std::string& c : Characters(judge)) {
    ++total;
    if (auto it = have.find(c); it != have.end() && it->second > 0) {
      --it->second;
      ++found;
    }
  }
  return total ? double(found) / double(total) : 0.0;
}

class CJKTextTest : public TRenderedPagesTest {
 protected:
  void SetUp() override {
    TRenderedPagesTest::SetUp();
    ASSERT_TRUE(testenv::HaveJudge("pdftotext")) << "pdftotext is needed as the judge of page texts";
  }

  std::string OurText(const std::string& pdf) {
    const auto file = dir_ / "page.pdf";
    testenv::WriteFile(file, pdf);
    TVellix facade;
    EXPECT_GT(facade.OpenDocumentFile(file.string()), 0);
    EXPECT_EQ(facade.ActivatePage(1), 1);
    return facade.PageTextContent(0);
  }

  std::string JudgeText(const std::string& pdf) {
    const auto file = dir_ / "judged.pdf";
    testenv::WriteFile(file, pdf);
    const testenv::JudgeResult judged = testenv::RunJudge({"pdftotext", "-enc", "UTF-8", file.string(), "-"});
    EXPECT_EQ(judged.exitCode, 0) << judged.Output();
    return judged.out;
  }

  testenv::TempDir dir_;
};

struct Case {
  const char* name;
  std::string pdf;
  const char* mustHold;  // UTF-8
  bool judged = true;    // pdftotext reads the text too
};

TEST_F(CJKTextTest, PredefinedCMapsWithoutToUnicodeGiveTheCharactersPdftotextReads) {
  // 中文文本提取测试 in GBK, 日本語の縦書き in JIS X 0208 row and cell, 한국어 in KS X 1001 (EUC),
  // 繁體中文 in Big Five.
  const std::string gbk = "<D6D0CEC4CEC4B1BECCE1C8A1B2E2CAD4>";
  const std::string jis = "<467C4B5C386C244E3D443D71242D>";
  const Case cases[] = {
      {"an invisible text layer in GBK-EUC-H",
       CIDPage("BT 3 Tr /F1 20 Tf 20 300 Td " + gbk + " Tj ET", Type0("SimSun", "/GBK-EUC-H"),
               CIDFont("CIDFontType2", "SimSun", "GB1")),
       "中文文本提取测试"},
      {"GBKp-EUC-H with Latin letters",
       CIDPage("BT /F1 20 Tf 20 300 Td <4142> Tj " + gbk + " Tj ET", Type0("SimSun", "/GBKp-EUC-H"),
               CIDFont("CIDFontType2", "SimSun", "GB1")),
       "AB中文文本提取测试"},
      {"Ryumin-Light across in H",
       CIDPage("BT /F1 20 Tf 20 300 Td " + jis + " Tj ET", Type0("Ryumin-Light", "/H"),
               CIDFont("CIDFontType0", "Ryumin-Light", "Japan1")),
       "日本語の縦書き"},
      {"KSC-EUC-H",
       CIDPage("BT /F1 20 Tf 20 300 Td <C7D1B1B9BEEE> Tj ET", Type0("HYGoThic-Medium", "/KSC-EUC-H"),
               CIDFont("CIDFontType0", "HYGoThic-Medium", "Korea1")),
       "한국어"},
      {"B5pc-H",
       CIDPage("BT /F1 20 Tf 20 300 Td <C163C5E9A4A4A4E5> Tj ET", Type0("MingLiU", "/B5pc-H"),
               CIDFont("CIDFontType2", "MingLiU", "CNS1")),
       "繁體中文"},
      // pdftotext reads nothing here: it takes the font's own collection, which names none.
      {"UniGB-UCS2-H naming no collection of its own",
       CIDPage("BT /F1 20 Tf 20 300 Td <4E2D6587> Tj ET", Type0("SimHei", "/UniGB-UCS2-H"),
               "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /SimHei /CIDSystemInfo << /Registry (Adobe) "
               "/Ordering (Identity) /Supplement 0 >> >>"),
       "中文", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string ours = OurText(c.pdf);
    if (c.judged) {
      const std::string judge = JudgeText(c.pdf);
      EXPECT_GE(CharacterRecall(ours, judge), 0.95) << "ours: " << ours << "\npdftotext: " << judge;
    }
    EXPECT_NE(ours.find(c.mustHold), std::string::npos) << ours;
  }
}

// A ToUnicode map that gives characters in cidrange and cidchar sections (a code range to the
// characters from a number on, as other readers take it) beside bfchar ones.
TEST_F(CJKTextTest, ToUnicodeCidSectionsGiveTheirCharacters) {
  const std::string toUnicode =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Test def 1 begincodespacerange "
      "<0000> <FFFF> endcodespacerange 3 beginbfchar <0001> <0041> <0002> <0063> <0003> <0043> endbfchar "
      "3 begincidrange <0010> <0014> 109 <0020> <0021> 32 <0040> <0045> 97 endcidrange 1 begincidchar <0030> 121 "
      "endcidchar "
      "endcmap CMapName currentdict /CMap defineresource pop end end";
  // "Acme" through bfchar and cidrange, a space, "Company" with "y" from cidchar.
  const std::string pdf = CIDPage(
      "BT /F1 20 Tf 20 300 Td <00010002001000440020> Tj <0003001200100013004000110030> Tj ET",
      Type0("Helvetica", "/Identity-H", "/ToUnicode 7 0 R"),
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Helvetica /CIDSystemInfo << /Registry (Adobe) /Ordering "
      "(Identity) /Supplement 0 >> /DW 600 >>",
      {testpdf::StreamBody(toUnicode)});
  const std::string ours = OurText(pdf);
  const std::string judge = JudgeText(pdf);
  wordrecall::Recall recall;
  recall.Add(ours, judge);
  EXPECT_GE(recall.Value(), 0.95) << "missing: " << recall.Missing() << "\nours: " << ours << "\npdftotext: " << judge;
  EXPECT_NE(ours.find("Acme Company"), std::string::npos) << ours;
}

// Vertical Japanese (Ryumin-Light in the predefined vertical CMap "V", no program, no ToUnicode) in
// two columns, drawn left column first: each column reads as one line, the right one first.
TEST_F(CJKTextTest, ColumnsReadAsLinesFromRightToLeft) {
  const std::string first = "<467C4B5C386C244E3D443D71242D>";   // 日本語の縦書き
  const std::string second = "<3126242B24693A38245846492460>";  // 右から左へ読む
  const std::string pdf =
      CIDPage("BT /F1 20 Tf 1 0 0 1 300 380 Tm " + second + " Tj 1 0 0 1 330 380 Tm " + first + " Tj ET",
              Type0("Ryumin-Light", "/V"), CIDFont("CIDFontType0", "Ryumin-Light", "Japan1"));
  const std::string ours = OurText(pdf);
  const std::string judge = JudgeText(pdf);
  EXPECT_GE(CharacterRecall(ours, judge), 0.95) << "ours: " << ours << "\npdftotext: " << judge;
  EXPECT_EQ(ours, "日本語の縦書き\r\n右から左へ読む") << ours;
  // Each column a string of its own, and a column continued by a second string below the first.
  const std::string pieces = CIDPage(
      "BT /F1 20 Tf 1 0 0 1 330 380 Tm <467C4B5C386C> Tj 1 0 0 1 330 320 Tm <244E3D443D71242D> Tj "
      "1 0 0 1 300 380 Tm " +
          second + " Tj ET",
      Type0("Ryumin-Light", "/V"), CIDFont("CIDFontType0", "Ryumin-Light", "Japan1"));
  EXPECT_EQ(OurText(pieces), "日本語の縦書き\r\n右から左へ読む");
}

}  // namespace
