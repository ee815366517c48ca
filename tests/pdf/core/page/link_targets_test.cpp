// Link targets as TeX and office programs write them: GoTo actions and /Dest entries that name their
// destination (a string or a name) instead of giving the page, resolved through the catalog's /Dests
// dictionary and the /Names /Dests name tree; pdfinfo's list of named destinations is the judge.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "judges.h"
#include "pdf/core/facade/TVellix.h"
#include "pdf_builder.h"
#include "qpdf_json.h"
#include "test_env.h"

namespace {

// Three pages; page 1 holds the links, in this order:
//   1 GoTo (chapter.2)   a string found in a kid of the name tree, whose value is a dictionary with D
//   2 GoTo /sec3         a name found in the catalog's /Dests
//   3 GoTo [5 0 R /Fit]  an explicit destination
//   4 /Dest (chapter.3)  a string in the name tree, given as the annotation's /Dest
//   5 GoTo (missing)     a name that no table holds
std::string LinkFile() {
  auto page = [](int number, const std::string& extra) {
    return "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(number) + " 0 R" + extra + " >>";
  };
  auto link = [](int y, const std::string& target) {
    return "<< /Type /Annot /Subtype /Link /Rect [ 50 " + std::to_string(y) + " 150 " + std::to_string(y + 20) +
           " ] /Border [ 0 0 0 ] " + target + " >>";
  };
  auto text = [](const std::string& words) {
    return testpdf::StreamBody("BT /F1 24 Tf 72 600 Td (" + words + ") Tj ET");
  };
  return testpdf::PdfBuilder()
      .Add(1, "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 20 0 R >> /Dests 25 0 R >>")
      .Add(2,
           "<< /Type /Pages /Kids [ 3 0 R 4 0 R 5 0 R ] /Count 3 /MediaBox [ 0 0 500 700 ] "
           "/Resources << /Font << /F1 30 0 R >> >> >>")
      .Add(3, page(6, " /Annots [ 10 0 R 11 0 R 12 0 R 13 0 R 14 0 R ]"))
      .Add(4, page(7, ""))
      .Add(5, page(8, ""))
      .Add(6, text("One"))
      .Add(7, text("Two"))
      .Add(8, text("Three"))
      .Add(10, link(100, "/A << /S /GoTo /D (chapter.2) >>"))
      .Add(11, link(140, "/A << /S /GoTo /D /sec3 >>"))
      .Add(12, link(180, "/A << /S /GoTo /D [ 5 0 R /Fit ] >>"))
      .Add(13, link(220, "/Dest (chapter.3)"))
      .Add(14, link(260, "/A << /S /GoTo /D (missing) >>"))
      .Add(20, "<< /Kids [ 21 0 R 22 0 R ] >>")
      .Add(21,
           "<< /Limits [ (chapter.1) (chapter.2) ] /Names [ (chapter.1) [ 3 0 R /XYZ 0 700 null ] "
           "(chapter.2) 23 0 R ] >>")
      .Add(22, "<< /Limits [ (chapter.3) (chapter.3) ] /Names [ (chapter.3) [ 5 0 R /FitH 600 ] ] >>")
      .Add(23, "<< /D [ 4 0 R /Fit ] >>")
      .Add(25, "<< /sec3 [ 5 0 R /Fit ] >>")
      .Add(30, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
      .Build();
}

// pdfinfo -dests: destination name -> page number.
std::map<std::string, int> NamedDestinationPages(const std::string& path) {
  const testenv::JudgeResult r = testenv::RunJudge({"pdfinfo", "-dests", path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::map<std::string, int> pages;
  std::istringstream lines(r.out);
  std::string line;
  std::getline(lines, line);  // header
  while (std::getline(lines, line)) {
    const size_t open = line.find('"'), close = line.rfind('"');
    if (open == std::string::npos || close <= open) continue;
    pages[line.substr(open + 1, close - open - 1)] = std::stoi(line);
  }
  return pages;
}

}  // namespace

TEST(LinkTargets, NamedDestinationsLeadToThePagesPdfinfoNames) {
  ASSERT_TRUE(testenv::HaveJudge("pdfinfo") && testenv::HaveJudge("qpdf"));
  testenv::TempDir dir;
  const std::string path = (dir / "links.pdf").string();
  testenv::WriteFile(path, LinkFile());
  ASSERT_TRUE(testenv::QpdfClean(path));
  const std::map<std::string, int> named = NamedDestinationPages(path);
  ASSERT_EQ(named.size(), 4u);

  TVellix facade;
  ASSERT_EQ(facade.OpenDocumentFile(path), 1);
  ASSERT_EQ(facade.ActivatePage(1), 1);
  ASSERT_EQ(facade.PageAnnotCount(), 5);
  const struct {
    int annotation;
    std::string name;  // empty: an explicit destination to page `page`
    int page;
  } cases[] = {{1, "chapter.2", 0}, {2, "sec3", 0}, {3, "", 3}, {4, "chapter.3", 0}, {5, "missing", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE("annotation " + std::to_string(c.annotation));
    const int expected = c.name.empty() ? c.page : (named.count(c.name) ? named.at(c.name) : 0);
    int target = facade.AnnotIntegerValue(c.annotation, 131);
    if (TPDFObject* destination = facade.AnnotDestObject(c.annotation)) target = facade.DestTargetPage(destination);
    EXPECT_EQ(target, expected);
  }
}

// Every internal link of a pdfTeX book leads where pdfinfo says its destination lies.
TEST(LinkTargets, CorpusBookLinksMatchPdfinfo) {
  ASSERT_TRUE(testenv::HaveJudge("pdfinfo") && testenv::HaveJudge("qpdf"));
  const std::string path = (testenv::CorpusDir() / "pdf/pdflatex-outline.pdf").string();
  const std::map<std::string, int> named = NamedDestinationPages(path);
  // The names the links use, from qpdf's view of every annotation.
  const nlohmann::json json = testjson::QpdfJson(path);
  TVellix facade;
  ASSERT_EQ(facade.OpenDocumentFile(path), 1);
  int compared = 0;
  for (int page = 1; page <= facade.CountPages(); ++page) {
    ASSERT_EQ(facade.ActivatePage(page), 1);
    const std::vector<nlohmann::json> annots = testjson::PageAnnotations(json, page);
    ASSERT_EQ(static_cast<int>(annots.size()), facade.PageAnnotCount());
    for (int i = 1; i <= facade.PageAnnotCount(); ++i) {
      const nlohmann::json& annot = annots[static_cast<size_t>(i) - 1];
      if (!annot.contains("/A") || annot["/A"].value("/S", "") != "/GoTo") continue;
      const nlohmann::json d = annot["/A"]["/D"];
      if (!d.is_string() || d.get<std::string>().rfind("u:", 0) != 0) continue;
      const std::string name = d.get<std::string>().substr(2);
      ASSERT_EQ(named.count(name), 1u) << name;
      EXPECT_EQ(facade.AnnotIntegerValue(i, 131), named.at(name)) << "page " << page << " link " << i << " " << name;
      ++compared;
    }
  }
  EXPECT_GT(compared, 0);
}

// In a one-page split a link to a page that was not copied leads nowhere: its destination's page is
// null, not a reference to some other object of the new file.
TEST(LinkTargets, SplitLinksToPagesLeftOutAreNull) {
  ASSERT_TRUE(testenv::HaveJudge("qpdf"));
  testenv::TempDir dir;
  const std::string path = (dir / "links.pdf").string();
  testenv::WriteFile(path, LinkFile());
  TVellix facade;
  ASSERT_EQ(facade.OpenDocumentFile(path), 1);
  ASSERT_EQ(facade.SplitPagesToDocument(1, 1), 1);
  const std::string out = (dir / "page1.pdf").string();
  ASSERT_EQ(facade.WriteDocumentFile(out), 1);
  ExpectQpdfClean(out);
  const nlohmann::json json = testjson::QpdfJson(out);
  const std::vector<nlohmann::json> annots = testjson::PageAnnotations(json, 1);
  ASSERT_EQ(annots.size(), 5u);
  const nlohmann::json& explicitLink = annots[2];
  ASSERT_TRUE(explicitLink["/A"]["/D"].is_array());
  EXPECT_TRUE(explicitLink["/A"]["/D"][0].is_null()) << explicitLink.dump();
}
