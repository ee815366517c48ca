// The web reader (res/viewer) on a book that the publishing run made from a corpus PDF, driven in
// headless Chromium by viewer_driver.py: opened from disk and from a local web server, it shows the
// first page's picture, turns pages by key (asking only for the texts of the pages it shows, and for
// no search data before a search), follows contents entries, search hits and link areas, opens the
// page named in the address, shows one page in a narrow window, asks for no file that is not there
// and for nothing outside the book's folder. Damaged books show their fault in the page.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "driver_checks.h"
#include "model/BookDataScript.h"
#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/QBProjects.h"
#include "model/uPathGetter.h"
#include "pdf/render/VellixRenderServices.h"
#include "platform/files.h"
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

namespace fs = std::filesystem;

namespace {

constexpr const char* kWord = "Motivation";  // the heading of page 3, found by the import's text step
constexpr int kWordPage = 3;
constexpr int kLinkPage = 6;  // the link area on page 1 leads here

std::string S(const fs::path& p) { return platform::FromNativePath(p, '\\'); }

struct Driver {
  viewertest::DriverVerdicts checks;
  std::string output;
};

Driver RunDriver(const std::string& arguments) {
  Driver d;
  const fs::path script = testenv::SourceDir() / "tests/viewer/viewer_driver.py";
  testenv::RunCommand("python3 '" + script.string() + "' " + arguments + " 2>&1", &d.output);
  d.checks = viewertest::ReadDriverChecks(d.output);
  return d;
}

void ExpectChecks(const Driver& d, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const auto it = d.checks.find(name);
    ASSERT_NE(it, d.checks.end()) << "the driver did not get to this check:\n" << d.output;
    EXPECT_TRUE(it->second.first) << it->second.second;
  }
}

class ViewerTest : public ::testing::Test {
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

  // A working book made by the PDF import, with the engine files the authoring window puts beside
  // it, a link area and a search word, published as an HTML folder.
  static void Publish() {
    viewertest::PrepareWorkingBook(home_);
    fs::copy_file(home_ / "res/layout/layout1/toolbar.swf", Work("res/other/toolbar.swf"),
                  fs::copy_options::overwrite_existing);

    TMBook book;
    TQBProject project;
    book.Chapters().Add();
    book.lang = "en";
    project.settings().genmobile = true;
    project.settings().genthumbnail = true;
    platform::ScriptedUi ui;
    platform::ScopedUi scoped(ui);
    const std::string imported =
        viewertest::ImportPdf(book, project, testenv::CorpusDir() / "pdf/nested_outline.pdf", "{V}");
    ASSERT_TRUE(imported.empty()) << imported;
    TMPages& pages = book.Chapters().GetItem(0)->Pages();
    ASSERT_EQ(pages.Count(), 9);

    // The import wrote the page texts: the search word is on page 3 and nowhere else.
    for (int k = 0; k < pages.Count(); ++k) {
      const std::string text = testenv::ReadFile(platform::ToNativePath(pages.GetItem(k)->searchtxt));
      EXPECT_EQ(text.find(kWord) != std::string::npos, k == kWordPage - 1) << "page " << k + 1 << ": " << text;
    }
    // A link area on page 1 that opens page 6.
    auto area = std::make_unique<TMArea>(&pages.GetItem(0)->elem());
    area->left = book.pagewidth / 4;
    area->top = book.pageheight / 4;
    area->width = book.pagewidth / 3;
    area->height = book.pageheight / 6;
    area->linktype = "page";
    area->page = kLinkPage;
    pages.GetItem(0)->elem().AddItem(std::move(area));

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
    published_ = true;
  }
  // A book that could not be published fails every case rather than skipping it.
  void SetUp() override { ASSERT_TRUE(published_) << "the book could not be published; see above"; }

  static fs::path Book() { return out_->path() / "magazine"; }
  // Screenshots go to TL_VIEWER_SHOTS when it is set (to be looked at, never committed).
  static std::string Shots() {
    const char* dir = std::getenv("TL_VIEWER_SHOTS");
    return dir && *dir ? std::string(" --shots '") + dir + "'" : std::string();
  }
  static std::string Arguments(const char* mode) {
    return "--book '" + Book().string() + "' --mode " + mode + " --word " + kWord + " --word-page " +
           std::to_string(kWordPage) + " --link-page " + std::to_string(kLinkPage) + Shots();
  }

  static inline fs::path home_;
  static inline testenv::TempDir* out_ = nullptr;
  static inline bool published_ = false;
};

TEST_F(ViewerTest, PublishedFolderCarriesTheReaderAndItsData) {
  for (const char* file :
       {"index.html", "files/viewer/reader.js", "files/viewer/viewer.css", "files/res/other/bookdata.js",
        "files/res/other/pagetext/text_0000.js", "files/mobile/index.html"})
    EXPECT_TRUE(fs::exists(Book() / file)) << file;
  const std::string index = testenv::ReadFile(Book() / "index.html");
  EXPECT_EQ(index.find("swfobject"), std::string::npos);
  EXPECT_EQ(index.find("googletagmanager"), std::string::npos);  // no analytics account, no block
  const std::string data = testenv::ReadFile(Book() / "files/res/other/bookdata.js");
  EXPECT_NE(data.find("'res/languages/en/toolbar.xml'"), std::string::npos);
  // The search text and the word boxes wait for the first search in a script of their own.
  EXPECT_EQ(data.find("'res/other/search.txt':"), std::string::npos);
  const std::string search = testenv::ReadFile(Book() / "files/res/other/searchdata.js");
  EXPECT_NE(search.find(kWord), std::string::npos);
  EXPECT_NE(search.find("words: '{\"version\":1"), std::string::npos);
}

TEST_F(ViewerTest, ReadsTheBookFromDisk) {
  ASSERT_TRUE(testenv::HaveTool("chromium")) << "scripts/setup installs Debian's chromium";
  const Driver d = RunDriver(Arguments("file"));
  ExpectChecks(
      d, {"opens", "page1_pixels", "magazine_complete", "right_arrow", "address", "page_text_layer",
          "texts_of_shown_pages_only", "toc_entry", "search_hit", "link_area", "history_back", "hash_page5",
          "narrow_one_page", "mobile_page", "bridge_log_and_dispose", "no_missing_files", "requests_inside_book"});
}

TEST_F(ViewerTest, ReadsTheBookFromAWebServer) {
  ASSERT_TRUE(testenv::HaveTool("chromium")) << "scripts/setup installs Debian's chromium";
  const Driver d = RunDriver(Arguments("http"));
  ExpectChecks(d, {"opens", "page1_pixels", "magazine_complete", "right_arrow", "address", "page_text_layer",
                   "texts_of_shown_pages_only", "toc_entry", "search_hit", "link_area", "history_back", "hash_page5",
                   "same_book_both_roads", "narrow_one_page", "mobile_page", "bridge_log_and_dispose",
                   "no_missing_files", "requests_inside_book"});
}

TEST_F(ViewerTest, DamagedBooksSayWhatIsWrong) {
  ASSERT_TRUE(testenv::HaveTool("chromium")) << "scripts/setup installs Debian's chromium";
  testenv::TempDir copies;
  const fs::path damaged = copies / "damaged", broken = copies / "broken";
  fs::copy(Book(), damaged, fs::copy_options::recursive);
  fs::copy(Book(), broken, fs::copy_options::recursive);
  // A missing page picture (with the smaller pictures that could stand for it) and a skin that is no
  // XML; a movie without its book at the end.
  for (const char* picture :
       {"pages/page_0000.jpg", "mobile/page0001_i1.jpg", "mobile/page0001_i2.jpg", "thumbnails/thumb_0.png"})
    fs::remove(damaged / "files/res" / picture);
  testenv::WriteFile(damaged / "files/res/other/toolbar.swf", "<skin><bars>");
  ASSERT_TRUE(WriteBookDataScript(S(damaged / "files") + "\\"));
  fs::copy_file(home_ / "res/other/mag.swf", broken / "files/res/other/mag.swf", fs::copy_options::overwrite_existing);
  ASSERT_TRUE(WriteBookDataScript(S(broken / "files") + "\\"));

  const Driver d = RunDriver("--damaged '" + damaged.string() + "' --broken '" + broken.string() + "'");
  ExpectChecks(d, {"damaged_skin_message", "missing_picture_reported", "broken_book_message"});
}

}  // namespace
