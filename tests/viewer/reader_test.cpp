// The web reader (res/viewer) for every reader, on books published from a corpus PDF and driven in
// headless Chromium by reader_driver.py: a phone gets pictures of its own size; the first spread of a
// 300-page book costs what that of a 9-page book costs; zoom keeps the point under the pointer and
// brings a sharper picture; screen readers and keyboards reach everything (an axe-core audit finds no
// serious fault); printing gives each chosen page whole on a sheet from its print picture, which a visit
// without printing never fetches, with the page editor's text and picture at their places on it, and
// the console of a visit stays clean; a phone's page follows the finger;
// bookmarks, sharing, downloads, the slide show, media and the password page work.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <vector>

#include "books/editor_elements.h"
#include "driver_checks.h"
#include "model/BookDataScript.h"
#include "model/MBook.h"
#include "model/QBProjects.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "production/PublishedDataFiles.h"
#include "production/uImportPDFThread.h"
#include "production/uPublishThread.h"
#include "reader_book_home.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLinkPage = 6;    // the link area on page 1 leads here
constexpr int kSoundPage = 2;   // the page with a sound
constexpr int kLockedFrom = 4;  // the locked book asks for its password from this page on
constexpr int kEditorPage = 5;  // the page with the page editor's text, link text and picture
constexpr const char* kPassword = "open sesame";

std::string S(const fs::path& p) { return platform::FromNativePath(p, '\\'); }

// A second of silence as a WAV file (8 kHz, 8 bits, mono), which every browser plays.
std::string SilentWav() {
  const uint32_t samples = 8000;
  auto word = [](uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 0xFF);
    return out;
  };
  return "RIFF" + word(36 + samples, 4) + "WAVEfmt " + word(16, 4) + word(1, 2) + word(1, 2) + word(8000, 4) +
         word(8000, 4) + word(1, 2) + word(8, 2) + "data" + word(samples, 4) + std::string(samples, char(0x80));
}

struct Driver {
  viewertest::DriverVerdicts checks;
  std::string output;
};

class ReaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = testenv::Home();
    viewertest::PrepareProgramHome(home_);
    out_ = new testenv::TempDir();
    Publish();
  }
  static void TearDownTestSuite() {
    delete book_;
    book_ = nullptr;
    delete project_;
    project_ = nullptr;
    // TL_READER_BOOKS keeps a copy of the published books, to drive by hand (never for the tests).
    if (const char* keep = std::getenv("TL_READER_BOOKS"); keep && *keep && out_)
      fs::copy(out_->path(), keep, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    delete out_;
    out_ = nullptr;
    platform::DeleteTree(home_ / "Temp");
  }

  static fs::path Work(const std::string& relative) { return home_ / "Temp/files" / relative; }

  static bool PublishAs(const TMBook& book, const TQBProject& project, const std::string& name) {
    std::ostringstream xml;
    book.SavePublishXML(xml);
    if (!MergeMagazineXML(xml.str(), GetWorkFilesPath(true))) return false;
    BuildSearchText(book);
    platform::MessageReceiver progress([](int, intptr_t, intptr_t) -> intptr_t { return 0; });
    TPublishThread thread(progress.Target(), project, book, S(out_->path()), name, pmHTML);
    thread.Resume();
    thread.WaitFor();
    platform::ProcessMessages();
    EXPECT_TRUE(thread.Published()) << name << ": " << thread.ErrorText();
    return thread.Published();
  }

  // The corpus PDF imported with its mobile pictures and thumbnails, a link area, a sound, wheel and
  // double-click zoom and a quick slide show, published as it is ("book9"). Each case runs in a
  // process of its own, so the other books are published only by the cases that open them (Need).
  static void Publish() {
    viewertest::PrepareWorkingBook(home_);
    fs::copy_file(home_ / "res/layout/layout1/toolbar.swf", Work("res/other/toolbar.swf"),
                  fs::copy_options::overwrite_existing);
    book_ = new TMBook();
    project_ = new TQBProject();
    TMBook& book = *book_;
    TQBProject& project = *project_;
    book.Chapters().Add();
    book.lang = "en";
    project.settings().genmobile = true;
    project.settings().genthumbnail = true;
    project.navbtn().download = true;
    platform::ScriptedUi ui;
    platform::ScopedUi scoped(ui);
    const std::string imported =
        viewertest::ImportPdf(book, project, testenv::CorpusDir() / "pdf/nested_outline.pdf", "{V}");
    ASSERT_TRUE(imported.empty()) << imported;
    TMPages& pages = book.Chapters().GetItem(0)->Pages();
    ASSERT_EQ(pages.Count(), 9);
    book.zoomwheel = true;
    book.zoomdoubleclick = true;
    book.slidedelay = 0.5;

    auto area = std::make_unique<TMArea>(&pages.GetItem(0)->elem());
    area->left = book.pagewidth / 4;
    area->top = book.pageheight / 4;
    area->width = book.pagewidth / 3;
    area->height = book.pageheight / 6;
    area->linktype = "page";
    area->page = kLinkPage;
    pages.GetItem(0)->elem().AddItem(std::move(area));

    editorJudge_ = testbooks::AddEditorElements(book, *pages.GetItem(kEditorPage - 1), Work("res/pages/stamp.png"));

    testenv::WriteFile(Work("res/pages/silence.wav"), SilentWav());
    auto sound = std::make_unique<TMSnd>(&pages.GetItem(kSoundPage - 1)->elem());
    sound->Setsrc(S(Work("res/pages/silence.wav")));
    pages.GetItem(kSoundPage - 1)->elem().AddItem(std::move(sound));

    ASSERT_TRUE(PublishAs(book, project, "book9"));
    published_ = true;
  }

  // The book with a password from page 4 on ("locked"), or its pages repeated to 300 ("book300").
  static void Need(const std::string& name) {
    if (fs::exists(Book(name.c_str()))) return;
    if (name == "book300") return MakeLongBook();
    platform::ScriptedUi ui;
    platform::ScopedUi scoped(ui);
    TMBook variant;
    book_->CopyTo(variant);
    variant.password = kPassword;
    variant.pwstart = kLockedFrom;
    ASSERT_TRUE(PublishAs(variant, *project_, name));
  }

  // The published 9-page book whose book XML names its pages over and over, 300 in all, with the data
  // scripts written again as publishing writes them: a 300-page book for the reader without copying
  // 300 pages of pictures.
  static void MakeLongBook() {
    fs::copy(Book("book9"), Book("book300"), fs::copy_options::recursive);
    const std::string F = S(Book("book300") / "files") + "\\";
    std::string xml = MagazineTailXml(testenv::ReadFile(Book("book300") / "files/res/other/mag.swf"));
    const size_t open = xml.find('>', xml.find("<chapter")) + 1, close = xml.find("</chapter>");
    ASSERT_TRUE(open > 0 && close != std::string::npos && open < close) << xml.substr(0, 400);
    const std::string inner = xml.substr(open, close - open);
    const std::regex page("<(page|spreadpage)\\b[^>]*?(/>|>[\\s\\S]*?</\\1>)");
    std::vector<std::string> pages;
    for (auto it = std::sregex_iterator(inner.begin(), inner.end(), page); it != std::sregex_iterator(); ++it)
      pages.push_back(it->str());
    ASSERT_EQ(pages.size(), 9u);
    std::string many;
    for (size_t i = 0; i < 300; ++i) many += pages[i % pages.size()];
    xml = xml.substr(0, open) + many + xml.substr(close);
    ASSERT_TRUE(MergeMagazineXML(xml, F));
    ASSERT_TRUE(WriteBookDataScript(F));
  }
  void SetUp() override {
    ASSERT_TRUE(published_) << "the books could not be published; see above";
    ASSERT_TRUE(testenv::HaveTool("chromium")) << "scripts/setup installs Debian's chromium";
  }

  static fs::path Book(const char* name) { return out_->path() / name; }

  static Driver Run(const std::string& group, const std::string& mode = "file") {
    Driver d;
    const fs::path script = testenv::SourceDir() / "tests/viewer/reader_driver.py";
    const fs::path axe = testenv::SourceDir() / "tests/viewer/npm/node_modules/axe-core/axe.min.js";
    const char* shots = std::getenv("TL_VIEWER_SHOTS");
    const std::string arguments =
        " --group " + group + " --mode " + mode + " --book9 '" + Book("book9").string() + "' --book300 '" +
        Book("book300").string() + "' --locked '" + Book("locked").string() + "' --axe '" + axe.string() +
        "' --password '" + kPassword + "' --locked-from " + std::to_string(kLockedFrom) + " --link-page " +
        std::to_string(kLinkPage) + " --sound-page " + std::to_string(kSoundPage) + " --editor-page " +
        std::to_string(kEditorPage) + " --editor-judge \"" + editorJudge_ + "\"" +
        (shots && *shots ? std::string(" --shots '") + shots + "'" : std::string());
    testenv::RunCommand("python3 '" + script.string() + "'" + arguments + " 2>&1", &d.output);
    d.checks = viewertest::ReadDriverChecks(d.output);
    return d;
  }

  static void Expect(const Driver& d, std::initializer_list<const char*> names) {
    for (const auto& [name, result] : d.checks)
      if (!result.first && name == "driver")
        ADD_FAILURE() << "the driver stopped: " << result.second << "\n" << d.output;
    for (const char* name : names) {
      SCOPED_TRACE(name);
      const auto it = d.checks.find(name);
      ASSERT_NE(it, d.checks.end()) << "the driver did not get to this check:\n" << d.output;
      EXPECT_TRUE(it->second.first) << it->second.second;
    }
  }

  static inline TMBook* book_ = nullptr;
  static inline TQBProject* project_ = nullptr;
  static inline fs::path home_;
  static inline testenv::TempDir* out_ = nullptr;
  static inline bool published_ = false;
  static inline std::string editorJudge_;
};

TEST_F(ReaderTest, PhonesGetPicturesOfTheirSize) {
  Expect(Run("phone"), {"phone_opens", "phone_pictures_fit", "phone_no_page_picture", "phone_zoom_sharper",
                        "phone_pinch_allowed", "phone_pinch_sharper"});
  Expect(Run("phone", "http"), {"phone_opens", "phone_pictures_fit", "phone_no_page_picture"});
}

TEST_F(ReaderTest, FirstSpreadCostsTheSameForAnyLength) {
  Need("book300");
  // The start data: the pages outside the start stay bare, so it hardly grows with the book; it and
  // the whole book's data carry the pictures' sizes (the corpus pages are A4 pages at 200 dpi).
  const std::string start = testenv::ReadFile(Book("book300") / "files/res/other/bookstart.js");
  const std::string all = testenv::ReadFile(Book("book300") / "files/res/other/bookdata.js");
  const std::string small = testenv::ReadFile(Book("book9") / "files/res/other/bookstart.js");
  EXPECT_NE(start.find("window.TurnleafBookStart = {version: 1, first: 0, last: 4,"), std::string::npos) << start;
  EXPECT_LT(start.size(), small.size() + 300 * 16) << start.size() << " against " << small.size();
  EXPECT_GT(all.size(), start.size() * 4);
  for (const std::string* text : {&start, &all}) {
    EXPECT_NE(text->find("'res/pages/page_0000.jpg': [1654, 2339]"), std::string::npos);
    EXPECT_NE(text->find("'res/mobile/page0001_i1.jpg': [566, 800]"), std::string::npos);
  }
  const auto named = [](const std::string& text) {
    size_t n = 0;
    for (size_t at = text.find("page_0000.jpg"); at != std::string::npos; at = text.find("page_0000.jpg", at + 1)) ++n;
    return n;
  };
  // Page 1's picture stands on pages 1, 10, ..., 298 of the whole book, on page 1 alone in the start.
  EXPECT_GE(named(all), 34u);
  EXPECT_LE(named(start), 3u);
  // In the browser, from disk and over HTTP.
  for (const char* mode : {"file", "http"}) {
    SCOPED_TRACE(mode);
    Expect(Run("start", mode), {"start_opens", "start_bytes", "start_without_whole_book", "rest_arrives",
                                "far_page_opens", "visible_first"});
  }
}

TEST_F(ReaderTest, ZoomKeepsThePointAndSharpens) {
  Expect(Run("zoom"), {"zoom_opens", "zoom_point_kept", "zoom_sharper", "zoom_pan_keys", "zoom_out_point_kept"});
}

TEST_F(ReaderTest, ScreenReadersAndKeyboardsReachEverything) {
  Need("locked");
  Expect(Run("access"),
         {"axe_loaded", "axe_spread", "axe_panel", "axe_print_dialog", "axe_phone", "axe_password", "labels",
          "alt_texts", "text_layer", "announces", "space_turns", "panel_focus", "escape_returns_focus", "link_by_tab"});
}

TEST_F(ReaderTest, PrintsChosenPagesWhole) {
  Expect(Run("print"), {"ctrl_p_dialog", "spread_printed", "spread_pages_whole", "range_printed", "menu_print",
                        "menu_print_screen_pictures", "editor_text", "editor_picture"});
}

TEST_F(ReaderTest, AVisitWithoutPrintingFetchesNoPrintPicturesAndLogsNothing) {
  for (const char* mode : {"file", "http"}) {
    SCOPED_TRACE(mode);
    Expect(Run("visit", mode), {"visit_no_print_pictures_desktop", "visit_console_clean_desktop",
                                "visit_no_print_pictures_phone", "visit_console_clean_phone"});
  }
}

TEST_F(ReaderTest, PhonePageFollowsTheFinger) {
  Expect(Run("finger"), {"finger_opens", "page_follows", "turn_on_release", "short_drag_returns"});
}

TEST_F(ReaderTest, BookmarksShareDownloadSlideShowMediaAndPassword) {
  Need("locked");
  Expect(Run("features"),
         {"bookmark_added", "bookmark_kept", "share_link", "download_links", "slideshow_turns", "slideshow_stops",
          "media_plays", "media_pauses", "password_asked", "password_wrong", "password_opens"});
}

}  // namespace
