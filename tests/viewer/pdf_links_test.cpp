// The PDF's own links in a published book: a corpus PDF with a table of contents (pdfTeX, A4 pages
// shown as 565 x 800 book pages) is imported and published. Each link box of the published book must
// cover the text the PDF's link annotation covers (qpdf gives the annotation rectangles, pdftotext
// -bbox the words), and must lead to the page the contents line names. Clicking the visible text of a
// contents line in Chromium (from disk and over HTTP) opens that page, and Tab walks the contents
// links in reading order, each named by its text and the page it leads to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

#include "judges.h"
#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/QBProjects.h"
#include "model/uPathGetter.h"
#include "pdf/render/VellixRenderServices.h"
#include "pdf_words.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "production/LoadProjectThread.h"
#include "production/PdfLinkGeometry.h"
#include "production/PublishedDataFiles.h"
#include "production/uImportPDFThread.h"
#include "production/uPublishThread.h"
#include "reader_book_home.h"
#include "test_env.h"
#include "tests/pdf/core/qpdf_json.h"
#include "tests/pdf/render/fonts/FontTestSupport.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPdf = "pdf/pdflatex-outline.pdf";

using Word = testenv::PdfWord;
using PageWords = testenv::PdfPageWords;

PageWords WordsOf(const fs::path& pdf, int page) { return testenv::PdftotextWords(pdf, page); }

std::string S(const fs::path& p) { return platform::FromNativePath(p, '\\'); }

class PdfLinksTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = testenv::Home();
    viewertest::PrepareProgramHome(home_);
    out_ = new testenv::TempDir();
    Publish();
  }
  static void TearDownTestSuite() {
    delete out_;
    out_ = nullptr;
    platform::DeleteTree(home_ / "Temp");
  }

  static fs::path Work(const std::string& relative) { return home_ / "Temp/files" / relative; }

  static void Publish() {
    viewertest::PrepareWorkingBook(home_);
    viewertest::UseFirstLayoutToolbar(home_);

    TMBook book;
    TQBProject project;
    book.Chapters().Add();
    book.lang = "en";
    // No mobile output: the reader must find the links without it.
    project.settings().genmobile = false;
    platform::ScriptedUi ui;
    platform::ScopedUi scoped(ui);
    const std::string imported = viewertest::ImportPdf(book, project, testenv::CorpusDir() / kPdf, "{L}");
    ASSERT_TRUE(imported.empty()) << imported;
    TMPages& pages = book.Chapters().GetItem(0)->Pages();
    ASSERT_EQ(pages.Count(), 4);
    pageWidth_ = book.pagewidth;
    pageHeight_ = book.pageheight;
    for (int k = 0; k < pages.Count(); ++k) {
      const TBasicVisualPageElement& e = *pages.GetItem(k)->elem().GetItem(0);
      pictures_.push_back({double(e.left), double(e.top), double(e.width), double(e.height)});
    }

    std::ostringstream xml;
    book.SavePublishXML(xml);
    ASSERT_TRUE(MergeMagazineXML(xml.str(), GetWorkFilesPath(true)));
    BuildSearchText(book);

    platform::MessageReceiver progress([](int, intptr_t, intptr_t) -> intptr_t { return 0; });
    TPublishThread thread(progress.Target(), project, book, S(out_->path()), "links", pmHTML);
    thread.Resume();
    thread.WaitFor();
    platform::ProcessMessages();
    ASSERT_TRUE(thread.Published()) << thread.ErrorText();
    published_ = true;
  }
  void SetUp() override { ASSERT_TRUE(published_) << "the book could not be published; see above"; }

  static fs::path Book() { return out_->path() / "links"; }

  // The published links of page index `k`.
  static std::vector<nlohmann::json> PublishedLinks(int k) {
    const nlohmann::json all =
        nlohmann::json::parse(testenv::ReadFile(Book() / "files/res/other/links.json"), nullptr, false);
    std::vector<nlohmann::json> out;
    if (all.is_discarded() || !all.contains("pages")) return out;
    for (const auto& page : all["pages"])
      if (page["index"] == k)
        for (const auto& link : page["links"]) out.push_back(link);
    return out;
  }

  // A point of the PDF page (points from the top left) on the book page.
  static std::pair<double, double> OnBookPage(int k, const PageWords& page, double x, double y) {
    const TPageRect& p = pictures_[size_t(k)];
    return {p.left + x / page.width * p.width, p.top + y / page.height * p.height};
  }

  // A link annotation of the PDF page with index k: its rectangle (points from the top left) and the
  // words whose middle lies in it.
  struct Annotation {
    nlohmann::json json;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::vector<const Word*> text;
  };
  static std::vector<Annotation> LinkAnnotations(const nlohmann::json& qpdf, int k, const PageWords& words) {
    std::vector<Annotation> out;
    for (const nlohmann::json& annotation : testjson::PageAnnotations(qpdf, k + 1)) {
      if (annotation.value("/Subtype", "") != "/Link") continue;
      const double r0 = annotation["/Rect"][0], r1 = annotation["/Rect"][1], r2 = annotation["/Rect"][2],
                   r3 = annotation["/Rect"][3];
      Annotation a{annotation,
                   std::min(r0, r2),
                   words.height - std::max(r1, r3),
                   std::max(r0, r2),
                   words.height - std::min(r1, r3),
                   {}};
      for (const Word& w : words.words)
        if (w.cx() > a.x0 && w.cx() < a.x1 && w.cy() > a.y0 && w.cy() < a.y1) a.text.push_back(&w);
      out.push_back(std::move(a));
    }
    return out;
  }

  // The published box that holds the middle of every word of `text`, on the book page.
  static const nlohmann::json* PublishedLinkOver(const std::vector<nlohmann::json>& links, int k,
                                                 const PageWords& words, const std::vector<const Word*>& text) {
    const nlohmann::json* found = nullptr;
    for (const nlohmann::json& link : links) {
      const double lx = link["x"], ly = link["y"], lw = link["width"], lh = link["height"];
      bool all = true;
      for (const Word* w : text) {
        const auto [bx, by] = OnBookPage(k, words, w->cx(), w->cy());
        all = all && bx > lx && bx < lx + lw && by > ly && by < ly + lh;
      }
      if (all) found = &link;
    }
    return found;
  }

  static inline fs::path home_;
  static inline testenv::TempDir* out_ = nullptr;
  static inline bool published_ = false;
  static inline int pageWidth_ = 0, pageHeight_ = 0;
  static inline std::vector<TPageRect> pictures_;
};

// One contents line's link: where to click (book page units) and the page the line names.
struct Entry {
  int page = 0;
  double x = 0, y = 0;
  int target = 0;
};

TEST_F(PdfLinksTest, EachLinkBoxCoversItsTextAndLeadsWhereTheContentsLineSays) {
  ASSERT_TRUE(testenv::HaveJudge("pdftotext") && testenv::HaveJudge("qpdf"))
      << "scripts/setup installs poppler-utils and qpdf";
  EXPECT_EQ(std::make_pair(pageWidth_, pageHeight_), std::make_pair(565, 800));
  const fs::path pdf = testenv::CorpusDir() / kPdf;
  const nlohmann::json json = testjson::QpdfJson(pdf.string());
  int annotations = 0;
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE("page " + std::to_string(k + 1));
    const PageWords words = WordsOf(pdf, k + 1);
    ASSERT_GT(words.height, 0);
    std::vector<nlohmann::json> links = PublishedLinks(k);
    int onPage = 0;
    for (const Annotation& a : LinkAnnotations(json, k, words)) {
      ++onPage;
      const std::vector<const Word*>& text = a.text;
      ASSERT_FALSE(text.empty()) << "annotation " << a.json.dump();
      std::string said;
      for (const Word* w : text) said += w->text + " ";
      SCOPED_TRACE("link text: " + said);
      const nlohmann::json* found = PublishedLinkOver(links, k, words, text);
      ASSERT_NE(found, nullptr) << "no published link box covers the text";
      // It is no larger than the annotation (a box of another line would be).
      const double lh = (*found)["height"];
      EXPECT_LE(lh, (a.y1 - a.y0) / words.height * pictures_[size_t(k)].height + 1.5);
      // The contents line ends with the page it names; the link leads there.
      double lineRight = 0;
      std::string last;
      for (const Word& w : words.words)
        if (std::abs(w.cy() - text.front()->cy()) < 2 && w.x1 > lineRight) {
          lineRight = w.x1;
          last = w.text;
        }
      EXPECT_EQ(std::to_string(int((*found)["page"])), last);
    }
    annotations += onPage;
    EXPECT_EQ(int(links.size()), onPage);
  }
  EXPECT_EQ(annotations, 9);  // as the corpus manifest says
}

TEST_F(PdfLinksTest, ClickingTheTextOfAContentsLineOpensItsPage) {
  ASSERT_TRUE(testenv::HaveTool("chromium")) << "scripts/setup installs Debian's chromium";
  ASSERT_TRUE(testenv::HaveJudge("pdftotext")) << "scripts/setup installs poppler-utils";
  // The contents line "5 Bar ... 3" on page 1: its title word is the place to click.
  const PageWords words = WordsOf(testenv::CorpusDir() / kPdf, 1);
  const Word* title = nullptr;
  for (size_t i = 0; i + 1 < words.words.size(); ++i)
    if (words.words[i].text == "5" && words.words[i + 1].text == "Bar") title = &words.words[i + 1];
  ASSERT_NE(title, nullptr);
  const auto [x, y] = OnBookPage(0, words, title->cx(), title->cy());
  for (const char* mode : {"file", "http"}) {
    SCOPED_TRACE(mode);
    std::string output;
    const fs::path script = testenv::SourceDir() / "tests/viewer/pdf_link_driver.py";
    testenv::RunCommand("python3 '" + script.string() + "' --book '" + Book().string() + "' --mode " + mode +
                            " --page 1 --x " + platform::FloatToText(x, 6) + " --y " + platform::FloatToText(y, 6) +
                            " --target 3 2>&1",
                        &output);
    EXPECT_NE(output.find("CHECK link_under_text PASS"), std::string::npos) << output;
    EXPECT_NE(output.find("CHECK click_opens_target PASS"), std::string::npos) << output;
  }
}

// On the contents page a keyboard walks the links as the page reads, from the top, and a screen reader
// names each by the text it covers (pdftotext's words in the PDF's annotation rectangle), then the
// page it leads to; Chromium's accessibility tree is the judge of role and name.
TEST_F(PdfLinksTest, TabWalksTheContentsLinksInReadingOrderNamedByTheirText) {
  ASSERT_TRUE(testenv::HaveTool("chromium")) << "scripts/setup installs Debian's chromium";
  ASSERT_TRUE(testenv::HaveJudge("pdftotext") && testenv::HaveJudge("qpdf"))
      << "scripts/setup installs poppler-utils and qpdf";
  const fs::path pdf = testenv::CorpusDir() / kPdf;
  const PageWords words = WordsOf(pdf, 1);
  const std::vector<nlohmann::json> links = PublishedLinks(0);
  std::vector<Annotation> annotations = LinkAnnotations(testjson::QpdfJson(pdf.string()), 0, words);
  ASSERT_GE(annotations.size(), 2u);
  // Reading order: lines from the top (the file lists them otherwise), each line from the left.
  std::sort(annotations.begin(), annotations.end(), [](const Annotation& a, const Annotation& b) {
    const double line = std::min(a.y1 - a.y0, b.y1 - b.y0) / 2;
    const double ya = (a.y0 + a.y1) / 2, yb = (b.y0 + b.y1) / 2;
    return std::abs(ya - yb) > line ? ya < yb : a.x0 < b.x0;
  });
  std::vector<std::string> expected;
  for (const Annotation& a : annotations) {
    std::string text;
    for (const Word* w : a.text)
      if (w->text.find_first_not_of(".") != std::string::npos) text += (text.empty() ? "" : " ") + w->text;
    const nlohmann::json* link = PublishedLinkOver(links, 0, words, a.text);
    ASSERT_NE(link, nullptr) << text;
    expected.push_back("link\t" + text + ", page " + std::to_string(int((*link)["page"])));
  }
  for (const char* mode : {"file", "http"}) {
    SCOPED_TRACE(mode);
    std::string output;
    const fs::path script = testenv::SourceDir() / "tests/viewer/pdf_link_driver.py";
    testenv::RunCommand(
        "python3 '" + script.string() + "' --book '" + Book().string() + "' --mode " + mode + " --page 1 --tab 2>&1",
        &output);
    std::vector<std::string> walked;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("TAB ", 0) == 0) walked.push_back(line.substr(4));
    EXPECT_NE(output.find("CHECK page_text_and_links PASS"), std::string::npos) << output;
    EXPECT_EQ(walked, expected) << output;
  }
}

}  // namespace
