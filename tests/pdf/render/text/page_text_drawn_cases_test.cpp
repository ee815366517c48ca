// Page texts of small one-page PDFs drawn the way real files draw text that used to go missing, come
// out twice, or come out with words glued or split: inline images whose data holds "EI", a text field
// drawn from its value, strings drawn several times over for a bold look, word gaps set by positions
// and kerns, Thai through a ToUnicode CMap that corrects its ranges, spaces without a character, and a
// ligature glyph of a Type 3 font. Each is judged by pdftotext on the same file: our text holds every
// word it reads and no word more often than it reads it, and what our text must (not) hold besides.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "pdf/core/facade/TVellix.h"
#include "pdf/render/VellixRenderServices.h"
#include "tests/pdf/render/RenderedPagesTest.h"
#include "tests/pdf/render/fonts/FontTestSupport.h"
#include "tests/pdf/render/text/WordRecall.h"
#include "tests/support/judges.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/test_env.h"

namespace {

// Helvetica's widths of the codes 32 to 122, as its metrics give them.
std::string HelveticaWidths() {
  static const int kWidths[] = {278,  278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,
                                556,  556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,
                                1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,
                                667,  778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,
                                333,  556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,
                                556,  556, 333, 500, 278, 556, 500, 722, 500, 500, 500};
  std::string text;
  for (const int w : kWidths) text += " " + std::to_string(w);
  return text;
}

// The glyphs of the Type 3 font and their advances in its glyph space, a hundredth of the em.
const std::map<std::string, int> kType3Glyphs = {{"fi", 50}, {"space", 28}, {"comma", 28}, {"W", 94},
                                                 {"a", 56},  {"d", 56},     {"e", 56},     {"i", 22},
                                                 {"l", 22},  {"r", 33},     {"s", 50},     {"t", 28}};
const std::map<int, std::string> kType3Codes = {{1, "fi"},  {32, "space"}, {44, "comma"}, {87, "W"},
                                                {97, "a"},  {100, "d"},    {101, "e"},    {105, "i"},
                                                {108, "l"}, {114, "r"},    {115, "s"},    {116, "t"}};
constexpr int kFirstGlyphObject = 20;

// The Type 3 font (FontMatrix 0.01) with its CharProcs, whose streams are the objects from
// kFirstGlyphObject on in the order of kType3Glyphs.
std::string Type3Font() {
  std::string differences, widths, procs;
  for (const auto& [code, name] : kType3Codes) differences += " " + std::to_string(code) + " /" + name;
  for (int code = 1; code <= 116; ++code)
    widths += " " + std::to_string(kType3Codes.count(code) ? kType3Glyphs.at(kType3Codes.at(code)) : 0);
  int number = kFirstGlyphObject;
  for (const auto& entry : kType3Glyphs) procs += " /" + entry.first + " " + std::to_string(number++) + " 0 R";
  return "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 100 100] /FontMatrix [0.01 0 0 0.01 0 0] /CharProcs <<" +
         procs + " >> /Encoding << /Type /Encoding /Differences [" + differences +
         "] >> /FirstChar 1 /LastChar 116 /Widths [" + widths + "] /Resources << >> >>";
}

// The Thai font's ToUnicode: ranges for the consonants, the vowels and the rest of the block, a range
// of vowel-and-tone ligatures, and single codes after them that correct the vowel range where the
// font keeps its tone marks.
const char kThaiToUnicode[] =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /ThaiSub def 1 "
    "begincodespacerange <0000> <FFFF> endcodespacerange\n"
    "3 beginbfrange <0001> <002F> <0E01> <0030> <003F> <0E30> <0040> <004F> <0E40> endbfrange\n"
    "1 beginbfrange <0050> <0051> <0E370E48> endbfrange\n"
    "3 beginbfchar <003C> <0E48> <003D> <0E49> <0060> <0020> endbfchar\n"
    "endcmap CMapName currentdict /CMap defineresource pop end end";

struct Case {
  const char* name;
  std::string content;
  std::vector<const char*> mustHold;  // UTF-8 pieces our text holds
  std::vector<const char*> mustLack;  // pieces it must not hold
  std::string pageExtra = {};         // entries added to the page dictionary
};

class PageTextDrawnCasesTest : public TRenderedPagesTest {
 protected:
  // The page with the fonts F1 (Helvetica), F2 (Helvetica whose space code names no character), F3
  // (the Type 3 font), F4 (a display face with a narrow space) and F5 (Thai, Identity-H, ToUnicode),
  // in a document whose form holds the text field of object 14.
  std::filesystem::path Write(const Case& c) {
    testpdf::PdfBuilder pdf;
    pdf.AddAll(
        {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [14 0 R] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv "
         "5 0 R >> >> >> >>",
         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + c.pageExtra +
             " /Resources << /Font << /F1 5 0 R /F2 6 0 R /F3 7 0 R /F4 8 0 R /F5 9 0 R >> >> /Contents 4 0 R >>",
         testpdf::StreamBody(c.content),
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /BaseEncoding /WinAnsiEncoding "
         "/Differences [32 /emptyslot] >> /FirstChar 32 /LastChar 122 /Widths [" +
             HelveticaWidths() + "] >>",
         Type3Font(),
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /FirstChar 32 /LastChar 122 /Widths [150" +
             Repeated(" 500", 90) + "] /Encoding /WinAnsiEncoding >>",
         "<< /Type /Font /Subtype /Type0 /BaseFont /ThaiSub /Encoding /Identity-H /DescendantFonts [10 0 R] "
         "/ToUnicode 12 0 R >>",
         "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ThaiSub /CIDSystemInfo << /Registry (Adobe) /Ordering "
         "(Identity) /Supplement 0 >> /FontDescriptor 11 0 R /DW 500 /CIDToGIDMap /Identity >>",
         "<< /Type /FontDescriptor /FontName /ThaiSub /Flags 4 /FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent "
         "900 /Descent -200 /CapHeight 700 /StemV 80 >>",
         testpdf::StreamBody(kThaiToUnicode), "<< >>",
         "<< /Type /Annot /Subtype /Widget /FT /Tx /T (office) /V (Harbour Master Office) /DA (/Helv 12 Tf 0 g) "
         "/Rect [72 400 400 430] /F 4 /P 3 0 R >>"});
    int number = kFirstGlyphObject;
    for (const auto& [name, width] : kType3Glyphs) {
      const std::string w = std::to_string(width);
      const std::string bar = name == "space" ? ""
                                              : " 2 0 m " + std::to_string(width - 2) + " 0 l " +
                                                    std::to_string(width - 2) + " 70 l 2 70 l f";
      pdf.Add(number++, testpdf::StreamBody(w + " 0 d0" + bar));
    }
    const auto file = dir_ / "case.pdf";
    testenv::WriteFile(file, pdf.Build());
    return file;
  }

  static std::string Repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
  }

  testenv::TempDir dir_;
};

// How often each word stands in the text.
std::map<std::string, int> WordCounts(const std::string& text) {
  std::map<std::string, int> counts;
  for (const std::string& w : wordrecall::Words(text)) ++counts[w];
  return counts;
}

TEST_F(PageTextDrawnCasesTest, EachCaseReadsAsPdftotextReadsIt) {
  ASSERT_TRUE(testenv::HaveJudge("pdftotext")) << "pdftotext is needed as the judge of page texts";
  const std::string thai = "<001A003D00320019 0060 00440021003C 0060 001E0035003C 0060 00210051002D>";
  const Case cases[] = {
      {"an inline image whose ASCII85 data holds EI and a parenthesis",
       "BT /F1 12 Tf 72 700 Td (Harbour Road) Tj ET q 40 0 0 10 72 650 cm BI /W 8 /H 1 /BPC 8 /CS /G /F /A85 ID "
       "EI(EI+<(EI~> EI Q BT /F1 12 Tf 72 600 Td (Lighthouse Point) Tj ET",
       {"Harbour Road", "Lighthouse Point"},
       {}},
      {"a text field without an appearance shows its value",
       "BT /F1 12 Tf 72 700 Td (Body text above) Tj ET",
       {"Body text above", "Harbour Master Office"},
       {},
       "/Annots [14 0 R]"},
      {"a heading drawn four times a fraction of a point apart is read once",
       "BT /F1 14 Tf 72 500 Td (Bold Heading Twice) Tj ET BT /F1 14 Tf 72.3 500 Td (Bold Heading Twice) Tj ET "
       "BT /F1 14 Tf 72.3 500.3 Td (Bold Heading Twice) Tj ET BT /F1 14 Tf 72 500.3 Td (Bold Heading Twice) Tj ET "
       "BT /F1 12 Tf 72 470 Td (Plain line after) Tj ET",
       {"Bold Heading Twice"},
       {"TwiceBold", "Twice Bold"}},
      {"a word set in two pieces 0.08 em apart in a face with a narrow space stays whole",
       "BT /F4 116 Tf 30 300 Td [(Te) -80 (xt)] TJ ET BT /F4 116 Tf 30 150 Td (Wo) Tj 125.28 0 Td (rd) Tj ET",
       {"Text", "Word"},
       {"Te xt", "Wo rd"}},
      {"a table cell that starts 0.12 em after the one before, or a column left of the one just read, is a word "
       "of its own",
       "BT /F1 10 Tf 100 250 Td (4) Tj ET BT /F1 10 Tf 106.76 250 Td (559) Tj ET "
       "BT /F1 10 Tf 72 200 Td (dogs and) Tj ET BT /F1 10 Tf 300 200 Td (and cats) Tj ET "
       "BT /F1 10 Tf 300 150 Td (the end) Tj -228 0 TD (before) Tj ET",
       {"4 559", "and and"},
       {"4559", "andand", "endbefore", "beforethe"}},
      {"a logo's letters set apart 0.3 em each read as one word, a line's words still apart",
       "BT /F1 20 Tf 72 100 Td (I) Tj 11.56 0 Td (T) Tj 18.22 0 Td (E) Tj 19.34 0 Td (X) Tj ET "
       "BT /F1 10 Tf 72 60 Td (A) Tj 9.67 0 Td (B) Tj 9.67 0 Td (C) Tj 30 0 Td (D) Tj ET",
       {"ITEX", "ABC D"},
       {"I T", "A B"}},
      {"Thai whose ToUnicode corrects its ranges by single codes after them",
       "BT /F5 20 Tf 72 700 Td " + thai + " Tj ET",
       {"\xE0\xB8\x9A\xE0\xB9\x89\xE0\xB8\xB2\xE0\xB8\x99", "\xE0\xB8\xA1\xE0\xB8\xB7\xE0\xB9\x89\xE0\xB8\xAD"},
       {"\xE0\xB8\xBC", "\xE0\xB8\xBD", "\xE0\xB8\xB8\xE0\xB9\x89"}},
      {"a space whose glyph names no character still parts the words",
       "BT /F2 11 Tf 72 640 Td (Well, first, said the) Tj ET",
       {"Well, first, said the"},
       {"Well,first"}},
      {"a Type 3 ligature run on just behind it leaves no gap",
       "BT /F3 20 Tf 72 560 Td (Well, \\001) Tj 60 0 Td (rst, said the) Tj ET",
       {"first, said"},
       {"fi rst"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = Write(c);
    TVellix facade;
    ASSERT_GT(facade.OpenDocumentFile(file.string()), 0);
    ASSERT_EQ(facade.ActivatePage(1), 1);
    const std::string ours = facade.PageTextContent(0);
    const testenv::JudgeResult judged = testenv::RunJudge({"pdftotext", "-enc", "UTF-8", file.string(), "-"});
    ASSERT_EQ(judged.exitCode, 0) << judged.Output();
    const std::string& judge = judged.out;
    wordrecall::Recall recall;
    recall.Add(ours, judge);
    EXPECT_GE(recall.Value(), 0.95) << "ours: " << ours << "\npdftotext: " << judge
                                    << "\nmissing: " << recall.Missing();
    const std::map<std::string, int> judgeCounts = WordCounts(judge);
    for (const auto& [word, count] : WordCounts(ours)) {
      const auto judged = judgeCounts.find(word);
      EXPECT_LE(count, judged == judgeCounts.end() ? 0 : judged->second) << word << " in " << ours;
    }
    for (const char* piece : c.mustHold) EXPECT_NE(ours.find(piece), std::string::npos) << piece << " in " << ours;
    for (const char* piece : c.mustLack) EXPECT_EQ(ours.find(piece), std::string::npos) << piece << " in " << ours;
  }
}

}  // namespace
