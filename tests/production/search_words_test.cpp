// The word boxes the reader's search marks: cut from the text funnel's blocks, placed on the shown
// page (crop box, rotation), judged by `pdftotext -bbox` on the same page, and written for a book.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "production/SearchWords.h"
#include "tests/support/judges.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/pdf_words.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace {

// -cropbox: coordinates from the crop box's corner, as the page picture shows it.
std::vector<testenv::PdfWord> PdftotextBoxes(const fs::path& pdf) {
  return testenv::PdftotextWords(pdf, 1, /*cropBox=*/true).words;
}

fs::path WritePage(const fs::path& file, const std::string& pageExtra) {
  testpdf::PdfBuilder pdf;
  pdf.AddAll({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] " + pageExtra +
                  " /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
              testpdf::StreamBody("BT /F1 20 Tf 100 600 Td (Search finds words) Tj 0 -300 Td [(Second) -3000 "
                                  "(line)] TJ ET"),
              "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"});
  testenv::WriteFile(file, pdf.Build());
  return file;
}

class SearchWordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializePathGetter();
    InitializeAppLog();
  }
  testenv::TempDir dir_;
};

TEST_F(SearchWordsTest, BoxesSitWherePdftotextFindsTheWords) {
  ASSERT_TRUE(testenv::HaveJudge("pdftotext")) << "pdftotext is needed as the judge of word boxes";
  struct Case {
    const char* name;
    std::string extra;
    double width, height;  // of the page as pdftotext measures it
  };
  const Case cases[] = {{"the media box", "", 600, 800}, {"a crop box", "/CropBox [50 100 550 700]", 500, 600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path pdf = WritePage(dir_ / "page.pdf", c.extra);
    const std::vector<TPageWord> ours = PdfFileWords(pdf.string());
    const std::vector<testenv::PdfWord> judge = PdftotextBoxes(pdf);
    ASSERT_EQ(judge.size(), 5u);
    ASSERT_EQ(ours.size(), judge.size());
    for (size_t i = 0; i < ours.size(); ++i) {
      SCOPED_TRACE(judge[i].text);
      EXPECT_EQ(ours[i].text, judge[i].text);
      // Horizontal edges agree within 1 % of the page; vertically the glyph box's height differs by
      // tool (font size against ascent and descent), so the boxes must overlap around the same line.
      EXPECT_NEAR(ours[i].x0 / 10000.0, judge[i].x0 / c.width, 0.01);
      EXPECT_NEAR(ours[i].x1 / 10000.0, judge[i].x1 / c.width, 0.01);
      const double middle = (judge[i].y0 + judge[i].y1) / 2 / c.height;
      EXPECT_LT(ours[i].y0 / 10000.0, middle);
      EXPECT_GT(ours[i].y1 / 10000.0, middle);
    }
  }
}

// The words the search marks come from the same page text: figures named with a suffix, a colour bar
// printed beside the crop box and a word broken into runs at its ligature read as pdftotext reads them.
TEST_F(SearchWordsTest, WordsOfNamedFiguresBrokenLigaturesAndTheCropBox) {
  ASSERT_TRUE(testenv::HaveJudge("pdftotext")) << "pdftotext is needed as the judge of word boxes";
  // Widths every reader takes alike: 500 for codes 32 to 129, and 556 for the ligature fi (code 2).
  std::string widths, ligatureWidths = "556";
  for (int code = 32; code <= 129; ++code) widths += " 500";
  for (int code = 3; code < 32; ++code) ligatureWidths += " 0";
  testpdf::PdfBuilder pdf;
  pdf.AddAll({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /CropBox [36 36 576 756] "
              "/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> /Contents 4 0 R >>",
              testpdf::StreamBody("BT /F1 20 Tf 0 16 Td (XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX) Tj ET "
                                  "BT /F1 20 Tf 72 600 Td (Version ) Tj <808180> Tj ET "
                                  "q 1 0 0 -1 100 500 cm BT 20 0 0 -20 0 0 Tm /F2 1 Tf <02> Tj ET Q "
                                  "q 1 0 0 -1 100 500 cm BT 20 0 0 -20 11.12 0 Tm /F2 1 Tf (nish) Tj ET Q"),
              "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 129 /Widths [" + widths +
                  "] /Encoding << /BaseEncoding /WinAnsiEncoding /Differences [128 /one.os /period.sc] >> >>",
              "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 2 /LastChar 129 /Widths [" +
                  ligatureWidths + widths + "] /Encoding << /Differences [2 /fi] >> >>"});
  const fs::path file = dir_ / "mended.pdf";
  testenv::WriteFile(file, pdf.Build());
  const std::vector<TPageWord> ours = PdfFileWords(file.string());
  const std::vector<testenv::PdfWord> judge = PdftotextBoxes(file);
  ASSERT_EQ(judge.size(), 3u);
  ASSERT_EQ(ours.size(), judge.size());
  for (size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE(judge[i].text);
    EXPECT_EQ(ours[i].text, judge[i].text);
    EXPECT_NEAR(ours[i].x0 / 10000.0, judge[i].x0 / 540, 0.01);
    EXPECT_NEAR(ours[i].x1 / 10000.0, judge[i].x1 / 540, 0.01);
  }
}

// Vertical Japanese (Ryumin-Light in the predefined CMap V, without program): each column is one word,
// as pdftotext reads it, and its box stands upright where the judge's does.
TEST_F(SearchWordsTest, AColumnOfVerticalWritingIsOneWord) {
  ASSERT_TRUE(testenv::HaveJudge("pdftotext")) << "pdftotext is needed as the judge of word boxes";
  testpdf::PdfBuilder pdf;
  pdf.AddAll({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Resources << /Font << /F1 5 0 R >> >> "
              "/Contents 4 0 R >>",
              testpdf::StreamBody("BT /F1 20 Tf 1 0 0 1 330 380 Tm <467C4B5C386C244E3D443D71242D> Tj 1 0 0 1 300 380 "
                                  "Tm <3126242B24693A38245846492460> Tj ET"),
              "<< /Type /Font /Subtype /Type0 /BaseFont /Ryumin-Light /Encoding /V /DescendantFonts [6 0 R] >>",
              "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Ryumin-Light /CIDSystemInfo << /Registry (Adobe) "
              "/Ordering (Japan1) /Supplement 2 >> /DW 1000 >>"});
  const fs::path file = dir_ / "columns.pdf";
  testenv::WriteFile(file, pdf.Build());
  const std::vector<TPageWord> ours = PdfFileWords(file.string());
  const std::vector<testenv::PdfWord> judge = PdftotextBoxes(file);
  ASSERT_EQ(judge.size(), 2u);
  ASSERT_EQ(ours.size(), judge.size());
  for (size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE(judge[i].text);
    EXPECT_EQ(ours[i].text, judge[i].text);
    // Across, the column's boxes overlap; ours is upright, seven characters of 20 points tall.
    EXPECT_LT(ours[i].x0 / 10000.0, judge[i].x1 / 400);
    EXPECT_GT(ours[i].x1 / 10000.0, judge[i].x0 / 400);
    EXPECT_NEAR((ours[i].y1 - ours[i].y0) / 10000.0, 140.0 / 400, 0.01);
    EXPECT_LT(ours[i].x1 - ours[i].x0, ours[i].y1 - ours[i].y0);
  }
}

// A heading drawn four times a fraction of a point apart for a bold look, and a plain line under it:
// the search finds each word once, where pdftotext finds it.
TEST_F(SearchWordsTest, AnOverprintedHeadingIsFoundOnce) {
  ASSERT_TRUE(testenv::HaveJudge("pdftotext")) << "pdftotext is needed as the judge of word boxes";
  std::string content;
  for (const char* at : {"100 600", "100.3 600", "100.3 600.3", "100 600.3"})
    content += std::string("BT /F1 24 Tf ") + at + " Td (Harbour Lights) Tj ET ";
  content += "BT /F1 12 Tf 100 560 Td (Plain line under it) Tj ET";
  testpdf::PdfBuilder pdf;
  pdf.AddAll({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Resources << /Font << /F1 5 0 R >> >> "
              "/Contents 4 0 R >>",
              testpdf::StreamBody(content),
              "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"});
  const fs::path file = dir_ / "overprinted.pdf";
  testenv::WriteFile(file, pdf.Build());
  const std::vector<TPageWord> ours = PdfFileWords(file.string());
  const std::vector<testenv::PdfWord> judge = PdftotextBoxes(file);
  ASSERT_EQ(judge.size(), 6u);
  ASSERT_EQ(ours.size(), judge.size());
  for (size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE(judge[i].text);
    EXPECT_EQ(ours[i].text, judge[i].text);
    EXPECT_NEAR(ours[i].x0 / 10000.0, judge[i].x0 / 600, 0.01);
  }
}

// Where each character of a word begins, so that the reader marks only the characters it found: in
// a proportional run its share of the word puts it where `mutool draw -F stext` puts its glyph, within
// a point; in a run of Chinese or Japanese characters of one width (most of them) nothing is written,
// since sharing the box evenly gives the same; a column of vertical writing runs downward.
TEST_F(SearchWordsTest, CharactersBeginWhereTheirGlyphsDo) {
  ASSERT_TRUE(testenv::HaveJudge("mutool")) << "mutool gives the judge's glyph boxes";
  testpdf::PdfBuilder pdf;
  pdf.AddAll({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Resources << /Font << /F1 5 0 R /F2 6 0 R "
              "/F3 8 0 R >> >> /Contents 4 0 R >>",
              testpdf::StreamBody("BT /F1 20 Tf 40 600 Td (Call fz_tune_image_decode\\(fz_context) Tj ET "
                                  "BT /F2 20 Tf 40 400 Td <467C4B5C386C244E3D44> Tj ET "
                                  "BT /F3 20 Tf 1 0 0 1 500 380 Tm <467C4B5C386C244E3D44> Tj ET"),
              "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
              "<< /Type /Font /Subtype /Type0 /BaseFont /Ryumin-Light /Encoding /H /DescendantFonts [7 0 R] >>",
              "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Ryumin-Light /CIDSystemInfo << /Registry (Adobe) "
              "/Ordering (Japan1) /Supplement 2 >> /DW 1000 >>",
              "<< /Type /Font /Subtype /Type0 /BaseFont /Ryumin-Light /Encoding /V /DescendantFonts [7 0 R] >>"});
  const fs::path file = dir_ / "cuts.pdf";
  testenv::WriteFile(file, pdf.Build());
  const std::vector<TPageWord> ours = PdfFileWords(file.string());
  ASSERT_EQ(ours.size(), 4u);

  // The judge: the left edge of each glyph of the proportional run, in points.
  const testenv::JudgeResult stext =
      testenv::RunJudge({"mutool", "draw", "-F", "stext", "-o", "-", file.string(), "1"});
  ASSERT_EQ(stext.exitCode, 0) << stext.err;
  std::vector<double> glyphLeft;
  const std::string& xml = stext.out;
  for (size_t at = xml.find("<char quad=\""); at != std::string::npos; at = xml.find("<char quad=\"", at + 1)) {
    double left = 0;
    std::from_chars(xml.data() + at + 12, xml.data() + xml.size(), left);  // whatever the locale
    glyphLeft.push_back(left);
  }
  // "Call" and the run: the run's characters follow the four of "Call" and its blank.
  ASSERT_GE(glyphLeft.size(), 5u + 31u) << xml.substr(0, 2000);
  const TPageWord& run = ours[1];
  ASSERT_EQ(run.text, "fz_tune_image_decode(fz_context");
  EXPECT_EQ(run.direction, TPageWord::kRightward);
  ASSERT_EQ(run.shares.size(), run.text.size());
  // Each character's share, a digit of the base64url alphabet; its start is the sum of those before it.
  const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  double total = 0;
  for (const char c : run.shares) total += double(digits.find(c));
  const double left = run.x0 / 10000.0 * 600, length = (run.x1 - run.x0) / 10000.0 * 600;
  double before = 0;
  for (size_t i = 1; i < run.text.size(); ++i) {
    SCOPED_TRACE(i);
    before += double(digits.find(run.shares[i - 1]));
    EXPECT_NEAR(left + length * before / total, glyphLeft[5 + i], 1.0);
  }
  // One width for every character: the box is shared evenly, and nothing is written for it.
  EXPECT_TRUE(ours[2].shares.empty());
  EXPECT_EQ(ours[2].direction, TPageWord::kRightward);
  // The column runs down the page.
  EXPECT_TRUE(ours[3].shares.empty());
  EXPECT_EQ(ours[3].direction, TPageWord::kDownward);
  const auto entry = [](const TPageWord& w) {
    return SearchWordsJson({{w}}).substr(std::string("{\"version\":1,\"unit\":10000,\"pages\":[[").size());
  };
  const auto box = [](const TPageWord& w) {
    return std::to_string(w.x0) + "," + std::to_string(w.y0) + "," + std::to_string(w.x1) + "," + std::to_string(w.y1);
  };
  EXPECT_NE(entry(ours[2]).find("\"," + box(ours[2]) + "]]]}"), std::string::npos) << entry(ours[2]);
  EXPECT_NE(entry(ours[3]).find("\"," + box(ours[3]) + ",\"\",2]]]}"), std::string::npos) << entry(ours[3]);
}

TEST_F(SearchWordsTest, TurnedPagesAndTheBookFile) {
  // A page turned a quarter clockwise shows its top-left corner at the top right.
  const fs::path turned = WritePage(dir_ / "turned.pdf", "/Rotate 90");
  const std::vector<TPageWord> words = PdfFileWords(turned.string());
  ASSERT_FALSE(words.empty());
  EXPECT_EQ(words[0].text, "Search");
  EXPECT_GT(words[0].x0, 5000);  // upper half of the page is now the right half
  EXPECT_GT(words[0].y1 - words[0].y0, words[0].x1 - words[0].x0);

  // The book: one page with its PDF, one without; the file lists both.
  WritePage(dir_ / "one.pdf", "");
  TMBook book;
  TMChapter* chapter = book.Chapters().Add();
  chapter->Pages().Add()->download = platform::FromNativePath(dir_ / "one.pdf", '\\');
  chapter->Pages().Add();
  const std::string F = platform::FromNativePath(dir_ / "out", '\\') + "\\";
  ASSERT_TRUE(WriteSearchWords(F, book));
  const std::string json = testenv::ReadFile(dir_ / "out/res/other/searchwords.json");
  EXPECT_EQ(json.rfind("{\"version\":1,\"unit\":10000,\"pages\":[[[\"Search\",", 0), 0u) << json;
  EXPECT_NE(json.find("],\n[]]}"), std::string::npos) << json;
  ASSERT_TRUE(testenv::HaveJudge("python3"));
  testenv::JudgeResult check =
      testenv::RunJudge({"python3", "-m", "json.tool", (dir_ / "out/res/other/searchwords.json").string()});
  EXPECT_EQ(check.exitCode, 0) << check.err;
}

TEST_F(SearchWordsTest, JsonEscapesTexts) {
  EXPECT_EQ(SearchWordsJson({{{"a\"b\\c\x01", 1, 2, 3, 4}}, {}}),
            "{\"version\":1,\"unit\":10000,\"pages\":[[[\"a\\\"b\\\\c\\u0001\",1,2,3,4]],\n[]]}\n");
  // A word's character places, and the way it runs when not rightward.
  TPageWord run("abc", 10, 20, 40, 30), up("de", 5, 5, 6, 9);
  run.shares = "Ml_";
  up.direction = TPageWord::kUpward;
  EXPECT_EQ(SearchWordsJson({{run, up}}),
            "{\"version\":1,\"unit\":10000,\"pages\":[[[\"abc\",10,20,40,30,\"Ml_\"],[\"de\",5,5,6,9,\"\",3]]]}\n");
}

}  // namespace
