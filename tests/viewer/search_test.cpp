// The reader's search on a book the publishing run made from a pdfTeX paper of the corpus (its words
// are full of ligatures), driven in headless Chromium by search_driver.py: the first spread loads no
// search data, a word lists the pages pdftotext finds it on, matching ignores case and accents, the
// result list stands beside the book, and an opened hit marks the word on the page picture; on a phone
// the results step aside for the hit tapped and come back as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

#include "driver_checks.h"
#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/QBProjects.h"
#include "model/uPathGetter.h"
#include "pdf/render/VellixRenderServices.h"
#include "platform/files.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/image_file.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "production/LoadProjectThread.h"
#include "production/PublishedDataFiles.h"
#include "production/uImportPDFThread.h"
#include "production/uPublishThread.h"
#include "reader_book_home.h"
#include "test_env.h"
#include "tests/pdf/render/fonts/FontTestSupport.h"
#include "tests/support/judges.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPdf = "pdf/tracemonkey.pdf";
constexpr const char* kWord = "efficient";  // printed with the "ffi" ligature
constexpr const char* kFolded =
    "\xC3\x89"
    "FFICIENT";  // "ÉFFICIENT"

std::string S(const fs::path& p) { return platform::FromNativePath(p, '\\'); }

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

class SearchViewerTest : public ::testing::Test {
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
    platform::ScriptedUi ui;
    platform::ScopedUi scoped(ui);
    const std::string imported = viewertest::ImportPdf(book, project, testenv::CorpusDir() / kPdf, "{V}");
    ASSERT_TRUE(imported.empty()) << imported;
    std::ostringstream xml;
    book.SavePublishXML(xml);
    ASSERT_TRUE(MergeMagazineXML(xml.str(), GetWorkFilesPath(true)));
    BuildSearchText(book);
    platform::MessageReceiver progress([](int, intptr_t, intptr_t) -> intptr_t { return 0; });
    TPublishThread thread(progress.Target(), project, book, S(out_->path()), "magazine", pmHTML);
    thread.Resume();
    thread.WaitFor();
    platform::ProcessMessages();
    ASSERT_TRUE(thread.Published()) << thread.ErrorText();
    pages_ = book.Chapters().GetItem(0)->Pages().Count();
    published_ = true;
  }
  void SetUp() override { ASSERT_TRUE(published_) << "the book could not be published; see above"; }

  static fs::path Book() { return out_->path() / "magazine"; }

  // The pages (1-based) whose pdftotext text holds the word, in any letter case.
  static std::string JudgePages() {
    std::string pages;
    for (int page = 1; page <= pages_; ++page) {
      if (Lower(testenv::PdfText(testenv::CorpusDir() / kPdf, page, page)).find(kWord) == std::string::npos) continue;
      pages += (pages.empty() ? "" : ",") + std::to_string(page);
    }
    return pages;
  }

  static viewertest::DriverVerdicts Run(const std::string& mode, std::string& output) {
    const fs::path script = testenv::SourceDir() / "tests/viewer/search_driver.py";
    const char* shots = std::getenv("TL_VIEWER_SHOTS");
    testenv::RunCommand("python3 '" + script.string() + "' --book '" + Book().string() + "' --mode " + mode +
                            " --word " + kWord + " --folded '" + kFolded + "' --pages " + JudgePages() +
                            (shots && *shots ? std::string(" --shots '") + shots + "'" : std::string()) + " 2>&1",
                        &output);
    return viewertest::ReadDriverChecks(output);
  }

  static inline fs::path home_;
  static inline testenv::TempDir* out_ = nullptr;
  static inline bool published_ = false;
  static inline int pages_ = 0;
};

TEST_F(SearchViewerTest, FindsLigatureWordsAndMarksThemOnThePage) {
  ASSERT_TRUE(testenv::HaveTool("chromium")) << "scripts/setup installs Debian's chromium";
  ASSERT_TRUE(testenv::HaveJudge("pdftotext")) << "pdftotext names the pages the word is on";
  ASSERT_FALSE(JudgePages().empty());
  EXPECT_NE(testenv::ReadFile(Book() / "files/res/other/searchdata.js").find("\"efficient"), std::string::npos);
  for (const char* mode : {"file", "http"}) {
    SCOPED_TRACE(mode);
    std::string output;
    const auto checks = Run(mode, output);
    for (const char* name :
         {"first_spread_without_search", "hit_pages", "folded_match", "whole_words", "panel_beside_book",
          "clean_snippets", "highlight", "phone_marks_in_view", "phone_panel_back"}) {
      SCOPED_TRACE(name);
      const auto it = checks.find(name);
      ASSERT_NE(it, checks.end()) << "the driver did not get to this check:\n" << output;
      EXPECT_TRUE(it->second.first) << it->second.second;
    }
  }
}

// A long book: the first spread of a 300-page book asks for no search data either, and a word of its
// last page is still found once the reader searches. The book is laid out in the model as the import
// lays it out (importing 300 pages would take minutes under the sanitizers): one page picture and
// one page text per page.
TEST(LongBookSearch, FirstSpreadOfThreeHundredPagesLoadsNoSearchData) {
  ASSERT_TRUE(testenv::HaveTool("chromium")) << "scripts/setup installs Debian's chromium";
  constexpr int kPages = 300;
  const fs::path home = testenv::Home();
  viewertest::PrepareProgramHome(home);
  viewertest::PrepareWorkingBook(home);
  viewertest::UseFirstLayoutToolbar(home);
  TMBook book;
  TQBProject project;
  book.lang = "en";
  book.pagewidth = 300;
  book.pageheight = 400;
  TMChapter& chapter = *book.Chapters().Add();
  platform::Bitmap paper(300, 400, platform::PixelFormat::Bgr24);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 300; ++x) paper.SetPixel(x, y, 0xFFF4F0E8);
  const std::string pagesFolder = GetWorkPagesPath(true);
  for (int n = 1; n <= kPages; ++n) {
    const std::string stem = pagesFolder + "long_" + std::to_string(n);
    platform::SaveImageFile(paper, platform::ToNativePath(stem + ".jpg"), platform::ImageFormat::Jpeg);
    testenv::WriteFile(platform::ToNativePath(stem + ".txt"),
                       "Harbour page " + std::to_string(n) + (n == kPages ? " lighthouse" : ""));
    TMPage& page = *chapter.Pages().Add();
    auto image = std::make_unique<TMImg>(&page.elem());
    image->Setsrc(stem + ".jpg");
    image->width = 300;
    image->height = 400;
    image->orgwd = 300;
    image->orght = 400;
    page.elem().AddItem(std::move(image));
    page.print = stem + ".jpg";
    page.searchtxt = stem + ".txt";
  }
  std::ostringstream xml;
  book.SavePublishXML(xml);
  ASSERT_TRUE(MergeMagazineXML(xml.str(), GetWorkFilesPath(true)));
  BuildSearchText(book);
  testenv::TempDir out;
  platform::MessageReceiver progress([](int, intptr_t, intptr_t) -> intptr_t { return 0; });
  TPublishThread thread(progress.Target(), project, book, S(out.path()), "magazine", pmHTML);
  thread.Resume();
  thread.WaitFor();
  platform::ProcessMessages();
  ASSERT_TRUE(thread.Published()) << thread.ErrorText();

  std::string output;
  testenv::RunCommand("python3 '" + (testenv::SourceDir() / "tests/viewer/search_driver.py").string() + "' --book '" +
                          (out.path() / "magazine").string() +
                          "' --mode http --word lighthouse --folded LIGHTHOUSE --pages 300 --first-spread-only 2>&1",
                      &output);
  for (const char* name : {"first_spread_without_search", "hit_pages"})
    EXPECT_NE(output.find(std::string("CHECK ") + name + " PASS"), std::string::npos) << name << "\n" << output;
  platform::DeleteTree(home / "Temp");
}

}  // namespace
