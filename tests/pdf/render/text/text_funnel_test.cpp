// The text funnel: joining runs into blocks, the written lines, and the corners of the blocks (fed by
// hand and made by the renderer) against the word boxes pdftotext finds on the same page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/core/facade/TVellix.h"
#include "pdf/render/VellixRenderServices.h"
#include "pdf/render/text/VellixTextFunnel.h"
#include "tests/pdf/render/fonts/FontTestSupport.h"
#include "tests/support/judges.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/test_env.h"

namespace {

using Matrix = std::array<double, 6>;
// This is the identity matrix, so a run's box coordinates are page coordinates at once and the
// gaps between runs can be read straight off the numbers passed in.
constexpr Matrix kUnit = {1, 0, 0, 1, 0, 0};

// A character outside ASCII turns into one '?' per UTF-16 unit, so it shows up as a difference in
// the comparison instead of dropping out of it.
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (const char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// The size serves twice, as font size and as box height. Every character gets the value 1, which
// makes the value of a space put in by the funnel easy to tell apart.
void AddTestRun(TVellixTextFunnel& f, const std::u16string& text, double x, double y, double width,
                const std::string& colour = "#000000", double size = 10, const Matrix& m = kUnit) {
  f.AddRun(m, text, colour, "F", size, x, y, width, size, std::vector<double>(text.size(), 1.0));
}

// The first run ends at x 20, so the gap is secondX minus 20, held against a font size of 10: 21
// leaves 1 and joins, 24 leaves 4 and brings in a space, 31 leaves 11, more than the size, and
// stays apart.
TEST(TextFunnel, JoiningTable) {
  struct Case {
    const char* name;
    double secondX;  // start of the second run (the first covers 0..20 at y 0)
    double secondY;
    const char* colour;  // of the second run
    double threshold;
    bool keepApart;
    bool joinNext;  // SetJoinNext before the second run
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"a gap of 1 (below size / 5) joins without a space", 21, 0, "#000000", 0.7, false, true, {"ab"}},
      {"a gap of 4 joins with one space", 24, 0, "#000000", 0.7, false, true, {"a b"}},
      {"a gap of 4 with keep words apart stays apart", 24, 0, "#000000", 0.7, true, true, {"a", "b"}},
      {"a gap of 4 with threshold 1.4 (no-space limit 6) joins without a space",
       24,
       0,
       "#000000",
       1.4,
       false,
       true,
       {"ab"}},
      {"the next line starts a new block", 0, -12, "#000000", 0.7, false, true, {"a", "b"}},
      {"another colour never joins", 21, 0, "#FF0000", 0.7, false, true, {"a", "b"}},
      {"a run beyond the size stays apart", 31, 0, "#000000", 0.7, false, true, {"a", "b"}},
      {"join next off starts a new block even when touching", 20, 0, "#000000", 0.7, false, false, {"a", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TVellixTextFunnel f;
    f.threshold = c.threshold;
    // With this switch off a gap of 4 gives the single block "a b"; with it on the same gap gives
    // two blocks and no space.
    f.blockDetails = c.keepApart;
    AddTestRun(f, u"a", 0, 0, 20);
    f.SetJoinNext(c.joinNext);
    AddTestRun(f, u"b", c.secondX, c.secondY, 10, c.colour);
    // Adding a run turns joining back on, also after SetJoinNext(false), so one such call parts
    // one pair of runs and no more.
    EXPECT_TRUE(f.JoinNext());
    std::vector<std::string> texts;
    for (const auto& b : f.Blocks()) texts.push_back(Narrow(b.text));
    EXPECT_EQ(texts, c.texts);
  }
}

// The space fills the gap from 20 to 24, so its value is 4 and the values keep one entry per
// character of "a b". The joined block reaches from the first run's start at 0 to the second run's
// end at 24 + 10 = 34.
TEST(TextFunnel, AJoinedSpaceCarriesItsDistanceAsValue) {
  TVellixTextFunnel f;
  AddTestRun(f, u"a", 0, 0, 20);
  AddTestRun(f, u"b", 24, 0, 10);
  ASSERT_EQ(f.Blocks().size(), 1u);
  EXPECT_EQ(f.Blocks()[0].values, (std::vector<double>{1, 4, 1}));
  EXPECT_DOUBLE_EQ(f.Blocks()[0].corners[1].x, 34);
  EXPECT_DOUBLE_EQ(f.Blocks()[0].corners[0].x, 0);
}

// The matrix shifts the 20 by 10 box by (5, 700), which puts its corners at x 5 and 25 and y 700
// and 710. Mirroring subtracts from the page size: 792 - 700 = 92 and 612 - 5 = 607. In inches,
// 700 / 72 is written with four decimals as 9.7222.
TEST(TextFunnel, WrittenLines) {
  struct Case {
    const char* name;
    int corner;
    double factor;
    bool values;
    const char16_t* text;
    const char* expected;
  };
  const Case cases[] = {
      {"bottom-left points", 0, 1, false, u"x", "\"F\",#102030,10,5,700,25,700,25,710,5,710,\"x\"\r\n"},
      {"top-left origin mirrors y with the page height", 1, 1, false, u"x",
       "\"F\",#102030,10,5,92,25,92,25,82,5,82,\"x\"\r\n"},
      {"top-right mirrors both", 2, 1, false, u"x", "\"F\",#102030,10,607,92,587,92,587,82,607,82,\"x\"\r\n"},
      {"inches; the size stays in points", 0, 1.0 / 72, false, u"x",
       "\"F\",#102030,10,0.0694,9.7222,0.3472,9.7222,0.3472,9.8611,0.0694,9.8611,\"x\"\r\n"},
      {"CR becomes a space, quotes get a backslash, line feeds stay", 0, 1, false, u"a\r\"b\n",
       "\"F\",#102030,10,5,700,25,700,25,710,5,710,\"a \\\"b\n\"\r\n"},
      {"values as a second line", 0, 1, true, u"xy",
       "\"F\",#102030,10,5,700,25,700,25,710,5,710,\"xy\"\r\n2.5,7.5\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TVellixTextFunnel f;
    f.originCorner = c.corner;
    f.unitsFactor = c.factor;
    // The page size is stated in the output unit, not in points, so with the factor 1/72 it is 8.5
    // by 11.
    f.pageWidth = 612 * c.factor;
    f.pageHeight = 792 * c.factor;
    f.charDetails = c.values;
    const std::u16string text = c.text;
    std::vector<double> values;
    for (size_t i = 0; i < text.size(); ++i) values.push_back(i ? 7.5 : 2.5);
    f.AddRun({1, 0, 0, 1, 5, 700}, text, "#102030", "F", 10, 0, 0, 20, 10, values);
    std::u16string out;
    f.GetText(out);
    EXPECT_EQ(Narrow(out), c.expected);
  }
  // GetText replaces what the string held, so a funnel without runs must leave an empty string and
  // not "old".
  TVellixTextFunnel empty;
  std::u16string out = u"old";
  empty.GetText(out);
  EXPECT_TRUE(out.empty());
}

TEST(TextFunnel, ClearEmptiesBlocksAndImages) {
  TVellixTextFunnel f;
  AddTestRun(f, u"a", 0, 0, 10);
  f.AddImage({"Im1", "12.0.R", {}});
  f.Clear();
  EXPECT_TRUE(f.Blocks().empty());
  EXPECT_TRUE(f.Images().empty());
}

// Word boxes of `pdftotext -bbox`: text and xMin, yMin, xMax, yMax (top-left origin).
struct WordBox {
  // The y axis runs downwards here, so box[1] is the top edge of the word and box[3] its bottom
  // edge.
  std::string text;
  double box[4];
};

// Picks the words out of pdftotext's markup by pattern. The text is taken as written there, with
// entities unresolved, so test words should do without & and <. When nothing matches the list is
// empty, which is why the callers assert a count first.
std::vector<WordBox> PdftotextWords(const std::filesystem::path& pdf) {
  const testenv::JudgeResult r = testenv::RunJudge({"pdftotext", "-bbox", pdf.string(), "-"});
  std::vector<WordBox> words;
  const std::regex word(
      R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
  // The matches point into r.out, so r has to outlive the loop; the strings and numbers stored in
  // words are copies.
  for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), word); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    words.push_back({m[5], {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])}});
  }
  return words;
}

// Helvetica 12: "Hel" and "lo" follow one another, "World" stands 100 points on.
std::string WordsPdf(const std::string& content = "BT /F1 12 Tf 72 700 Td (Hel) Tj (lo) Tj 100 0 Td (World) Tj ET") {
  testpdf::PdfBuilder pdf;
  // The bodies refer to one another by their place in this list: 1 catalog, 2 page tree, 3 page, 4
  // content, 5 font. Putting another body in between means renumbering the references.
  pdf.AddAll({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
              "/Contents 4 0 R >>",
              testpdf::StreamBody(content), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
  return pdf.Build();
}

// The funnel's lines split at the commas (the texts here hold none).
std::vector<std::vector<std::string>> FunnelRows(const std::string& text) {
  // The funnel ends its lines with CR LF and getline takes off the LF alone, so the last cell of a
  // row still carries the CR.
  std::istringstream lines(text);
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> cells;
    std::istringstream split(line);
    for (std::string cell; std::getline(split, cell, ',');) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

// Each funnel line (top-left origin, points) has the text and the corners of pdftotext's word.
void ExpectCornersOfWords(const std::vector<std::vector<std::string>>& rows, const std::vector<WordBox>& words) {
  // The loop indexes both lists with i, so the counts must agree first. A failed assertion leaves
  // this helper, not the test that called it.
  ASSERT_EQ(rows.size(), words.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(words[i].text);
    // The cells are font, colour, size, eight coordinates in cells 3 to 10, and the quoted text in
    // cell 11.
    ASSERT_EQ(rows[i].size(), 12u);
    EXPECT_EQ(rows[i][11], "\"" + words[i].text + "\"\r");
    const double* b = words[i].box;
    // Corners: base start, base end, top end, top start.
    const double expected[8] = {b[0], b[3], b[2], b[3], b[2], b[1], b[0], b[1]};
    for (int k = 0; k < 8; ++k) EXPECT_NEAR(std::stod(rows[i][3 + k]), expected[k], 1.0) << "coordinate " << k;
  }
}

TEST(TextFunnel, BlockCornersMatchPdftotextWordBoxes) {
  ASSERT_TRUE(testenv::HaveJudge("pdftotext")) << "pdftotext is missing: run scripts/setup";
  testenv::TempDir dir;
  testenv::WriteFile(dir / "words.pdf", WordsPdf());
  const std::vector<WordBox> words = PdftotextWords(dir / "words.pdf");
  ASSERT_EQ(words.size(), 2u);

  // The runs as the renderer hands them over: the text matrix times the font size, the box in text
  // space from the descender (-0.207 em) to the ascender (0.718 em) of Helvetica's metrics.
  TVellixTextFunnel f;
  f.originCorner = 1;
  f.pageWidth = 612;
  f.pageHeight = 792;
  // Adds one run at penX and returns how far the pen moves in points. "Hel" is 722 + 556 + 222 =
  // 1500 thousandths, so the pen moves 1.5 * 12 = 18 points and "lo" starts at 72 + 18 = 90.
  const auto run = [&](const std::u16string& text, double penX, const std::vector<double>& widths) {
    double advance = 0;
    for (const double w : widths) advance += w / 1000;
    std::vector<double> values;
    for (const double w : widths) values.push_back(w / 1000);
    // The height 0.925 is 0.207 + 0.718. On the baseline 700 the bottom edge comes out at 792 -
    // 700 + 0.207 * 12 = 94.48 from the top of the page, the top edge at 92 - 0.718 * 12 = 83.38.
    f.AddRun({12, 0, 0, 12, penX, 700}, text, "#000000", "Helvetica", 12, 0, -0.207, advance, 0.925, values);
    return advance * 12;
  };
  double pen = 72;
  pen += run(u"Hel", pen, {722, 556, 222});
  run(u"lo", pen, {222, 556});
  // Td counts from the start of the line and not from the pen after "lo", hence 72 + 100 = 172.
  run(u"World", 172, {944, 556, 333, 222, 556});

  std::u16string out;
  f.GetText(out);
  ExpectCornersOfWords(FunnelRows(Narrow(out)), words);
}

TEST(TextFunnel, RenderedTextBlocksMatchPdftotextWordBoxes) {
  ASSERT_TRUE(testenv::HaveJudge("pdftotext")) << "pdftotext is missing: run scripts/setup";
  fonttest::UseTestFontConfig();
  InstallVellixRenderServices();
  testenv::TempDir dir;
  testenv::WriteFile(dir / "words.pdf", WordsPdf());
  const std::vector<WordBox> words = PdftotextWords(dir / "words.pdf");
  ASSERT_EQ(words.size(), 2u);
  TVellix facade;
  ASSERT_GT(facade.OpenDocumentFile((dir / "words.pdf").string()), 0);
  ASSERT_EQ(facade.ActivatePage(1), 1);
  facade.ChooseOriginCorner(1);
  // Option 3: the renderer's text runs through a funnel that joins "Hel" and "lo".
  ExpectCornersOfWords(FunnelRows(facade.PageTextContent(3)), words);
  RegisterPDFRenderServices(nullptr);
}

// Adjustments in a TJ array: a wide one parts words as pdftotext parts them, a kern does not.
TEST(TextFunnel, TJAdjustmentsPartWordsAsPdftotextDoes) {
  ASSERT_TRUE(testenv::HaveJudge("pdftotext")) << "pdftotext is missing: run scripts/setup";
  fonttest::UseTestFontConfig();
  InstallVellixRenderServices();
  testenv::TempDir dir;
  // A TJ number is subtracted from the pen position in thousandths of the font size: at 12 points
  // -250 opens a gap of 3 points, -40 one of 0.48, and 30 pulls the next letters back by 0.36.
  testenv::WriteFile(dir / "tj.pdf",
                     WordsPdf("BT /F1 12 Tf 72 700 Td [(Word)-250(spacing)-40(ke)30(rn)-1000(far)-300( )-300(gap)] TJ "
                              "0 -20 Td [(A)-200(B)-120(C)] TJ ET"));
  // Both in reading order: by line, then from the left (pdftotext lists a far word after the next line).
  std::vector<WordBox> words = PdftotextWords(dir / "tj.pdf");
  ASSERT_GE(words.size(), 5u);
  std::sort(words.begin(), words.end(), [](const WordBox& a, const WordBox& b) {
    // Rounding the bottom edge gives the words of one line the same key in spite of small
    // fractions; the left edge then decides. The two lines lie 20 points apart, so rounding cannot
    // mix them.
    return std::make_pair(std::lround(a.box[3]), a.box[0]) < std::make_pair(std::lround(b.box[3]), b.box[0]);
  });
  TVellix facade;
  ASSERT_GT(facade.OpenDocumentFile((dir / "tj.pdf").string()), 0);
  ASSERT_EQ(facade.ActivatePage(1), 1);
  facade.ChooseOriginCorner(1);
  const std::string funnel = facade.PageTextContent(3);
  std::vector<std::vector<std::string>> rows = FunnelRows(funnel);
  // This has to come before the sort, whose comparison reads cells 3 and 4 of the rows as numbers.
  for (const auto& row : rows) ASSERT_EQ(row.size(), 12u) << funnel;
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    // Cells 3 and 4 are the base start corner, the same point as box[0] and box[3] of a word, so
    // both lists end up in the same order and can be compared by index.
    return std::make_pair(std::lround(std::stod(a[4])), std::stod(a[3])) <
           std::make_pair(std::lround(std::stod(b[4])), std::stod(b[3]));
  });
  SCOPED_TRACE(funnel);
  ExpectCornersOfWords(rows, words);
  RegisterPDFRenderServices(nullptr);
}

}  // namespace
