// Copying pages into a new document, judged by qpdf (--json, --check) and pdftotext.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>

#include "judges.h"
#include "pdf/core/file/TPDFDocument.h"
#include "pdf/core/page/TPDFPageTree.h"
#include "pdf_tools.h"
#include "test_env.h"

namespace {

using nlohmann::json;

// The objects and pages of a file as qpdf --json shows them.
struct QpdfView {
  // Maps keys such as "obj:5 0 R" to the objects, the form that Canon::Object looks up.
  json objects;
  std::vector<std::string> pages;  // page object references in page order
};

QpdfView ReadQpdfJson(const std::string& path) {
  const testenv::JudgeResult judged = testenv::RunJudge({"qpdf", "--json", path});
  EXPECT_EQ(judged.exitCode, 0) << path;
  const std::string& out = judged.out;
  QpdfView view;
  // Parsing runs with exceptions off, so bad output gives a discarded value and an empty view. The
  // caller's check of the page count then fails instead of an exception ending the test.
  const json j = json::parse(out, nullptr, false);
  if (j.is_discarded()) return view;
  // The first element of qpdf's "qpdf" array describes the file, and the second holds the objects.
  view.objects = j["qpdf"][1];
  for (const auto& page : j["pages"]) view.pages.push_back(page["object"].get<std::string>());
  return view;
}

// The whole string has to have the form "12 0 R". A reference arrives as a JSON string, so its
// form is what sets it apart from other strings.
bool IsRef(const json& v) {
  static const std::regex ref(R"(^\d+ \d+ R$)");
  return v.is_string() && std::regex_match(v.get<std::string>(), ref);
}

// A page's entries with every reference replaced by what it points to; references to pages become
// "page:k" (k counted among the pages in `positions`) or null (a page that is not copied), so that a
// source page and its copy compare equal.
class Canon {
 public:
  // Keeps a reference to the view but its own map of positions, so the view must outlive the
  // Canon.
  Canon(const QpdfView& view, std::map<std::string, int> positions) : view_(view), positions_(std::move(positions)) {}

  json Object(const std::string& ref) const {
    const auto key = "obj:" + ref;
    // A reference to an object that is not there reads as null, as PDF defines it.
    if (!view_.objects.contains(key)) return nullptr;
    const json& o = view_.objects[key];
    // A stream is reduced to its dictionary, so its data takes no part in the comparison.
    return o.contains("value") ? o["value"] : o["stream"]["dict"];
  }

  json Value(const json& v, int depth) const {
    // The depth grows with each reference and each container entered, so a cycle of references
    // ends here. Source and copy are cut at the same depth and still compare equal.
    if (depth > 24) return "deep";
    if (IsRef(v)) {
      const std::string ref = v.get<std::string>();
      // The positions have to be asked before the type is looked at. A copied page is a /Page too
      // and would otherwise turn into null like a page left behind.
      if (auto it = positions_.find(ref); it != positions_.end()) return "page:" + std::to_string(it->second);
      const json target = Object(ref);
      if (target.is_object() && target.value("/Type", "") == "/Page") return nullptr;
      // A link to a page-tree node becomes a fixed word, since following it would pull whole trees
      // into the comparison.
      if (target.is_object() && target.value("/Type", "") == "/Pages") return "outside";
      return Value(target, depth + 1);
    }
    if (v.is_array()) {
      json out = json::array();
      for (const auto& item : v) out.push_back(Value(item, depth + 1));
      return out;
    }
    if (v.is_object()) {
      json out = json::object();
      // /Parent names a different tree in each file, and /Length changes when a stream is
      // recompressed, so neither can be equal in source and copy.
      for (const auto& [key, item] : v.items())
        if (key != "/Parent" && key != "/Length") out[key] = Value(item, depth + 1);
      return out;
    }
    // Rounds to three decimals, so 0.12345 becomes 0.123. Integers become doubles as well, which
    // makes 612 and 612.0 print alike.
    if (v.is_number()) return std::round(v.get<double>() * 1000) / 1000;
    return v;
  }

  // The page with the inheritable entries it takes from its ancestors.
  json Page(const std::string& ref) const {
    json page = Object(ref);
    json node = page;
    // Climbs from the page towards the root. An entry is taken only if the page lacks it, so the
    // page's own value wins, then that of the nearest ancestor. The limit of 32 steps ends a loop
    // of parents.
    for (int i = 0; i < 32 && node.is_object() && node.contains("/Parent"); ++i) {
      node = Object(node["/Parent"].get<std::string>());
      for (const char* key : {"/MediaBox", "/CropBox", "/Rotate", "/Resources"})
        if (node.is_object() && node.contains(key) && !page.contains(key)) page[key] = node[key];
    }
    // The defaults are filled in so that a copy which spells them out equals a source which leaves
    // them away. /CropBox must come after /MediaBox because it falls back to it.
    if (!page.contains("/MediaBox")) page["/MediaBox"] = {0, 0, 612, 792};
    if (!page.contains("/CropBox")) page["/CropBox"] = page["/MediaBox"];
    if (!page.contains("/Rotate")) page["/Rotate"] = 0;
    if (!page.contains("/Resources")) page["/Resources"] = json::object();
    return Value(page, 0);
  }

 private:
  const QpdfView& view_;
  std::map<std::string, int> positions_;
};

struct CopyCase {
  std::string name;
  std::string source;  // a corpus path, or "" for the five-page fixture
  // Both count from 1, and the last page is included.
  int first, last;
};

// googletest finds this function by the type of its argument and shows the case name in its
// messages.
void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class PageCopyTest : public ::testing::TestWithParam<CopyCase> {};

TEST_P(PageCopyTest, CopiedPagesEqualTheirSourcesAndKeepTheirText) {
  ASSERT_TRUE(testenv::HaveJudge("qpdf") && testenv::HaveJudge("pdftotext")) << "qpdf and pdftotext are needed";
  const CopyCase& c = GetParam();
  testenv::TempDir tmp;
  const std::string sourcePath =
      c.source.empty() ? (tmp / "five.pdf").string() : (testenv::CorpusDir() / c.source).string();
  if (c.source.empty()) testenv::WriteFile(sourcePath, pdftest::FivePageFile());

  TPDFDocument source;
  ASSERT_TRUE(source.LoadFromString(testenv::ReadFile(sourcePath)));
  TPDFDocument target;
  ASSERT_TRUE(target.NewDocument());
  const std::string range = std::to_string(c.first) + "-" + std::to_string(c.last);
  ASSERT_TRUE(target.CopyPages(source, range));
  // Pages 2 to 3 give 3 - 2 + 1 = 2. A new document already reports one page, and the next check
  // shows that this page does not remain beside the copies.
  const int count = c.last - c.first + 1;
  EXPECT_EQ(target.PageCount(), count);
  target.DeflateAllPages();
  const std::string outPath = (tmp / "copy.pdf").string();
  ASSERT_TRUE(target.SaveToFile(outPath));

  ExpectQpdfClean(outPath);

  const QpdfView src = ReadQpdfJson(sourcePath);
  const QpdfView dst = ReadQpdfJson(outPath);
  // Both sizes are asserted before the lists are indexed below, since a failed qpdf run leaves
  // them empty.
  ASSERT_EQ(static_cast<int>(dst.pages.size()), count);
  ASSERT_GE(static_cast<int>(src.pages.size()), c.last);
  std::map<std::string, int> srcPositions, dstPositions;
  for (int i = 0; i < count; ++i) {
    // The same position goes to a source page and its copy. For pages 2 to 3, source indexes 1 and
    // 2 and target indexes 0 and 1 become positions 1 and 2, so links among copied pages read
    // "page:1" or "page:2" on both sides.
    srcPositions[src.pages[static_cast<size_t>(c.first - 1 + i)]] = i + 1;
    dstPositions[dst.pages[static_cast<size_t>(i)]] = i + 1;
  }
  const Canon a(src, srcPositions), b(dst, dstPositions);
  for (int i = 0; i < count; ++i) {
    json expected = a.Page(src.pages[static_cast<size_t>(c.first - 1 + i)]);
    json actual = b.Page(dst.pages[static_cast<size_t>(i)]);
    // The content streams are compared as text below; the copy's are recompressed.
    expected.erase("/Contents");
    actual.erase("/Contents");
    // The JSON library keeps keys sorted, so the order of dictionary entries does not matter. The
    // indented dump puts a difference on its own line.
    EXPECT_EQ(actual.dump(1), expected.dump(1)) << "page " << c.first + i;
  }

  const std::string expectedText = testenv::PdfText(sourcePath, c.first, c.last);
  const std::string actualText = testenv::PdfText(outPath);
  EXPECT_EQ(actualText, expectedText);
  // Two blank texts would also be equal, so something besides spaces, line ends and form feeds has
  // to be there.
  EXPECT_FALSE(actualText.find_first_not_of(" \n\f") == std::string::npos) << "no text came out";
}

INSTANTIATE_TEST_SUITE_P(Files, PageCopyTest,
                         ::testing::Values(CopyCase{"FivePages", "", 2, 3},
                                           CopyCase{"PdflatexOutline", "pdf/pdflatex-outline.pdf", 2, 3},
                                           CopyCase{"InheritedMediaBox", "pdf/page-inherit-mediabox.pdf", 2, 3},
                                           CopyCase{"Tracemonkey", "pdf/tracemonkey.pdf", 3, 4}),
                         [](const auto& info) { return info.param.name; });

TEST(PageCopy, LinksFollowTheCopiedPagesAndOtherPagesLeadNowhere) {
  TPDFDocument source;
  ASSERT_TRUE(source.LoadFromString(pdftest::FivePageFile()));
  TPDFDocument target;
  target.NewDocument();
  ASSERT_TRUE(target.CopyPages(source, "2-3"));
  // Page 1 of the target is page 2 of the source, the one with the two links.
  TPDFDictionary* page = target.PageTree()->GetPageDictionary(1);
  ASSERT_NE(page, nullptr);
  auto* annots = PDFCast<TPDFArray>(page->GetValue("Annots", true));
  ASSERT_NE(annots, nullptr);
  ASSERT_EQ(annots->GetCount(), 2);
  auto targetOf = [&](int i) -> TPDFObject* {
    auto* link = PDFCast<TPDFDictionary>(annots->GetItemResolved(i));
    auto* dest = link ? PDFCast<TPDFArray>(link->GetValue("Dest", true)) : nullptr;
    // The item is returned unresolved, because the test needs the reference's own number and not
    // the page behind it.
    return dest ? dest->GetItem(0) : nullptr;
  };
  TPDFIndRef* second = target.PageTree()->GetPageReference(2);
  auto* toCopied = PDFCast<TPDFIndRef>(targetOf(0));
  ASSERT_NE(toCopied, nullptr);
  EXPECT_EQ(toCopied->GetNumber(), second->GetNumber());
  // Page 5 was not copied: its link leads nowhere instead of to the page-tree root or the catalog.
  ASSERT_NE(targetOf(1), nullptr);
  EXPECT_EQ(targetOf(1)->Kind(), TPDFKind::Null);
  // The source's pages now carry what they inherited.
  auto* sourcePage = source.PageTree()->GetPageDictionary(2);
  EXPECT_EQ(sourcePage->GetValue("MediaBox")->ToText(), "[ 0 0 500 700 ]");
}

TEST(PageCopy, ARangeWithoutPagesChangesNothing) {
  TPDFDocument source;
  ASSERT_TRUE(source.LoadFromString(pdftest::FivePageFile()));
  TPDFDocument target;
  target.NewDocument();
  // The saved bytes serve as a snapshot, so any change a refused copy made to the objects would
  // show at the end.
  const std::string before = target.SaveToString();
  // The first range lies beyond the five pages and the second names none. Both are refused, and
  // the target keeps its one page.
  EXPECT_FALSE(target.CopyPages(source, "9-12"));
  EXPECT_FALSE(target.CopyPages(source, ""));
  EXPECT_EQ(target.PageCount(), 1);
  // Same objects, same table: only the file identifier's time stamp could differ, and it does not.
  EXPECT_EQ(target.SaveToString(), before);
}

}  // namespace
