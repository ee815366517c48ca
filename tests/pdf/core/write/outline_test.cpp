// Outlines, named destinations and page positions; corpus outlines are judged by mutool.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "judges.h"
#include "pdf/core/file/TPDFDocument.h"
#include "pdf/core/objects/PDFTextStrings.h"
#include "pdf/core/page/TPDFPageTree.h"
#include "pdf_test_document.h"
#include "pdf_tools.h"
#include "test_env.h"

namespace {

// Writes one line per entry as level, quoted title and page, for example `1 "Two" 4`. The result
// is compared as a whole string with MutoolListing, so both functions must keep the same spacing,
// quoting and line ends. Page 0 stands for an entry that leads to no page of the file.
std::string Listing(const std::vector<TPDFOutlineEntry>& entries) {
  std::string out;
  for (const auto& e : entries)
    out += std::to_string(e.level) + " \"" + WideToUTF8(e.title) + "\" " + std::to_string(e.page) + "\n";
  return out;
}

// mutool's outline listing in the same form: a tab per level, the quoted title, "#page=N" or none.
std::string MutoolListing(const std::string& path) {
  const testenv::JudgeResult judged = testenv::RunJudge({"mutool", "show", path, "outline"});
  // A failed run is recorded without stopping, so the helper still returns whatever lines it could
  // read and the caller's comparison runs as well.
  EXPECT_EQ(judged.exitCode, 0);
  const std::string& out = judged.out;
  std::string listing;
  std::stringstream lines(out);
  std::string line;
  // Only a link that starts with "#page=" leads into the file itself ("other.pdf#page=1" does not).
  static const std::regex page(R"(^\s*#page=(\d+))");
  while (std::getline(lines, line)) {
    // The first and the last quote mark bound the title, so quote marks inside a title stay part
    // of it. A line with no quote mark is skipped, and so is a line with just one, where both
    // searches give the same position.
    const size_t quote = line.find('"');
    const size_t end = line.rfind('"');
    if (quote == std::string::npos || end <= quote) continue;
    // The tabs are counted only up to the opening quote, so a tab inside a title cannot raise the
    // level. A top entry has one tab and gets level 1.
    const auto level = std::count(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(quote), '\t');
    std::smatch m;
    // The text after the closing quote needs a named string: the match results point into it and
    // are read after the search.
    const std::string rest = line.substr(end + 1);
    const std::string target = std::regex_search(rest, m, page) ? m[1].str() : "0";
    listing += std::to_string(level) + " " + line.substr(quote, end - quote + 1) + " " + target + "\n";
  }
  return listing;
}

// The parameter is a path relative to the corpus directory.
class CorpusOutline : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusOutline, EqualsMutool) {
  ASSERT_TRUE(testenv::HaveJudge("mutool")) << "mutool is needed";
  const std::string path = (testenv::CorpusDir() / GetParam()).string();
  TPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromString(testenv::ReadFile(path)));
  const std::string ours = Listing(doc.ReadOutlineTree());
  // Two empty listings would compare equal, so an outline that was not read at all has to fail
  // here.
  EXPECT_FALSE(ours.empty());
  EXPECT_EQ(ours, MutoolListing(path));
}

INSTANTIATE_TEST_SUITE_P(Files, CorpusOutline,
                         ::testing::Values("pdf/nested_outline.pdf", "pdf/outline_goto_action.pdf",
                                           "pdf/outlines_se.pdf", "pdf/pdflatex-outline.pdf",
                                           "pdf/mistitled_outlines_example.pdf", "pdf/hybrid-xref.pdf"),
                         [](const auto& info) {
                           // Cuts the four characters of "pdf/" and the four of ".pdf":
                           // "pdf/nested_outline.pdf" has 22 characters, and the 14 from index 4
                           // give "nested_outline".
                           std::string name = info.param.substr(4, info.param.size() - 8);
                           // googletest accepts only letters, digits and underscores in a
                           // parameter name, so "pdflatex-outline" becomes "pdflatex_outline".
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// The literal listing pins the fixture's four entries, and the second comparison shows that mutool
// reads them the same way. The file is written to disk because mutool needs a path.
TEST(Outline, OnlyGoToActionsLeadToPagesAndTheFixtureEqualsMutool) {
  testenv::TempDir tmp;
  const std::string path = (tmp / "five.pdf").string();
  testenv::WriteFile(path, pdftest::FivePageFile());
  TPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromString(testenv::ReadFile(path)));
  const std::string ours = Listing(doc.ReadOutlineTree());
  EXPECT_EQ(ours, "1 \"One\" 1\n1 \"Two\" 4\n1 \"Web\" 0\n1 \"Remote\" 0\n");
  EXPECT_EQ(ours, MutoolListing(path));
}

// ReadOutlineTree has to notice the loop itself and list the four items once, while OutlineNext
// has no such guard and runs round it. Code that walks with OutlineNext needs its own way to stop.
TEST(Outline, ACyclicOutlineEnds) {
  TPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromString(pdftest::FivePageFile(true)));
  EXPECT_EQ(doc.ReadOutlineTree().size(), 4u);
  // The item readers themselves just follow the entries.
  TPDFIndRef* first = doc.OutlineFirst();
  ASSERT_NE(first, nullptr);
  TPDFIndRef* item = first;
  // The loop has four items, so the fourth step arrives back at the first one.
  for (int i = 0; i < 4; ++i) item = doc.OutlineNext(item);
  ASSERT_NE(item, nullptr);
  // Object numbers are compared, not pointers, because two reference objects can name the same
  // item.
  EXPECT_EQ(item->GetNumber(), first->GetNumber());
  EXPECT_EQ(WideToUTF8(doc.OutlineTitle(first)), "One");
  EXPECT_NE(doc.OutlineDest(first), nullptr);
  EXPECT_EQ(doc.OutlineAction(first), nullptr);
  EXPECT_EQ(doc.OutlineChild(first), nullptr);
}

// OutlineFirst only looks and finds nothing, but GetOutlines creates the missing root and enters
// it in the catalog. The order matters: the first check needs a catalog that GetOutlines has not
// yet touched.
TEST(Outline, ReadingTheRootOfADocumentWithoutOutlinesAddsAnEmptyOne) {
  TPDFDocument doc;
  doc.NewDocument();
  EXPECT_EQ(doc.OutlineFirst(), nullptr);
  TPDFIndRef* root = doc.GetOutlines();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(doc.GetCatalog()->GetValue("Outlines")->ToText(), root->ToText());
  // A second call finds the root made by the first one instead of adding another.
  EXPECT_EQ(doc.GetOutlines()->GetNumber(), root->GetNumber());
  EXPECT_TRUE(doc.ReadOutlineTree().empty());
}

// A document whose references resolve within a test store.
class Destinations : public ::testing::Test {
 protected:
  // Builds a page tree whose page order is objects 5, 6, 7, 4, because the nested node 3 comes
  // before page 4. Destinations sit in two places: a name tree under /Names and a plain /Dests
  // dictionary in the catalog. The store is saved and loaded again, so the tests work on a parsed
  // file.
  void SetUp() override {
    d.AddObject(1, "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 10 0 R >> /Dests << /direct [ 6 0 R /Fit ] >> >>");
    d.AddObject(2, "<< /Type /Pages /Kids [ 3 0 R 4 0 R ] /Count 4 >>");
    d.AddObject(3, "<< /Type /Pages /Parent 2 0 R /Kids [ 5 0 R 6 0 R 7 0 R ] /Count 3 >>");
    d.AddObject(4, "<< /Type /Page /Parent 2 0 R >>");
    d.AddObject(5, "<< /Type /Page /Parent 3 0 R >>");
    d.AddObject(6, "<< /Type /Page /Parent 3 0 R >>");
    d.AddObject(7, "<< /Type /Page /Parent 3 0 R >>");
    d.AddObject(10, "<< /Kids [ 11 0 R 12 0 R ] >>");
    d.AddObject(
        11, "<< /Limits [ (a) (m) ] /Names [ (apple) [ 5 0 R /Fit ] (m) [ 7 0 R /Fit ] (apple) [ 6 0 R /Fit ] ] >>");
    d.AddObject(12, "<< /Limits [ (n) (z) ] /Kids [ 13 0 R ] >>");
    // The key (zz) lies beyond the upper limit (z) of its own node, and (n) has its value in a
    // separate object.
    d.AddObject(13, "<< /Limits [ (n) (z) ] /Names [ (n) 14 0 R (zz) [ 4 0 R /Fit ] ] >>");
    d.AddObject(14, "[ 4 0 R /XYZ 0 0 0 ]");
    d.rootNumber = 1;
    ASSERT_TRUE(doc.LoadFromString(d.Save()));
  }
  pdftest::TestDocument d;
  TPDFDocument doc;
};

// "apple" is listed twice and the later entry wins. "m" shows that the upper limit is inclusive,
// and "n" is reached through a nested node. "zz" is listed but outside the limits, "b" is inside
// the limits but not listed, and "direct" comes from the catalog's /Dests dictionary.
TEST_F(Destinations, NameTreesAreSearchedByTheirLimits) {
  struct Row {
    const char* name;
    const char* expected;  // PDF text of the value, or "" for none
  };
  for (const Row& row : {Row{"apple", "[ 6 0 R /Fit ]"}, Row{"m", "[ 7 0 R /Fit ]"}, Row{"n", "[ 4 0 R /XYZ 0 0 0 ]"},
                         Row{"zz", ""}, Row{"b", ""}, Row{"direct", "[ 6 0 R /Fit ]"}}) {
    TPDFObject* value = doc.NamedDestination(row.name);
    EXPECT_EQ(value ? value->ToText() : "", row.expected) << row.name;
  }
  // Names and Kids together, or neither: nothing.
  TPDFStructure& s = doc.Store();
  EXPECT_EQ(NameTreeLookup(PDFCast<TPDFDictionary>(s.ParseObject("<< /Names [ (a) 1 ] /Kids [ ] >>")), "a"), nullptr);
  EXPECT_EQ(NameTreeLookup(PDFCast<TPDFDictionary>(s.ParseObject("<< >>")), "a"), nullptr);
  EXPECT_EQ(NameTreeLookup(nullptr, "a"), nullptr);
}

TEST_F(Destinations, PagesBeforeCountsThroughNestedNodes) {
  TPDFStructure& s = doc.Store();
  // The expected numbers follow page order, not object order: object 4 comes after the three pages
  // under node 3, so 3 pages precede it.
  for (auto [number, before] : {std::pair{5, 0}, {6, 1}, {7, 2}, {4, 3}}) {
    TPDFIndRef* ref = s.NewIndRef(number, 0);
    EXPECT_EQ(doc.PagesBefore(ref), before) << number;
  }
  // The result counts from 1, so page object 6 with one page before it gives 2. A string or a name
  // is looked up first. A plain number as target counts from 0, so 1 also means page 2, and an
  // unknown name gives 0.
  EXPECT_EQ(doc.DestinationPage(s.ParseObject("[ 6 0 R /Fit ]")), 2);
  EXPECT_EQ(doc.DestinationPage(s.ParseObject("(n)")), 4);
  EXPECT_EQ(doc.DestinationPage(s.ParseObject("/direct")), 2);
  EXPECT_EQ(doc.DestinationPage(s.ParseObject("[ 1 /Fit ]")), 2);
  EXPECT_EQ(doc.DestinationPage(s.ParseObject("(none)")), 0);
}

TEST(Outline, PageTreesThatLoopEnd) {
  pdftest::TestDocument d;
  d.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  // The root names its own child as /Parent, so climbing from page 3 goes 3, 2, 3 and on without
  // reaching a top.
  d.AddObject(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 /Parent 3 0 R >>");
  d.AddObject(3, "<< /Type /Page /Parent 2 0 R >>");
  d.rootNumber = 1;
  TPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromString(d.Save()));
  // Page 3 is the only page: none comes before it, and the walk up the looping parents ends.
  EXPECT_EQ(doc.PagesBefore(doc.Store().NewIndRef(3, 0)), 0);
}

}  // namespace
