// What the author sets on the Design tab is what the reader shows: each row sets one look setting on
// a book imported from a corpus PDF, builds the working book's skin and settings as the Design tab
// does, publishes the book and opens it in headless Chromium, where its effect is checked in the DOM.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "model/GDIUtils.h"
#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/NymUtils.h"
#include "model/QBProjects.h"
#include "model/uPathGetter.h"
#include "pdf/render/VellixRenderServices.h"
#include "platform/files.h"
#include "platform/graphics/bitmap.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "production/LoadProjectThread.h"
#include "production/uImportPDFThread.h"
#include "production/uPublishThread.h"
#include "reader_book_home.h"
#include "test_env.h"
#include "tests/pdf/render/fonts/FontTestSupport.h"
#include "ui/logic/BookSettings.h"
#include "ui/logic/ToolbarSkin.h"

namespace fs = std::filesystem;

namespace {

std::string S(const fs::path& p) { return platform::FromNativePath(p, '\\'); }

struct Row {
  std::string name;
  std::function<void(TMBook&, TQBProject&)> set;
  std::vector<std::pair<std::string, std::string>> checks;  // name, expression that must give true
};

class LookSettingsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = testenv::Home();
    viewertest::PrepareProgramHome(home_);
    out_ = new testenv::TempDir();
    viewertest::PrepareWorkingBook(home_);

    book_ = std::make_unique<TMBook>();
    InitNewBook(*book_);
    CreateNewProject(project_);
    project_->navbtn().name = "flat";
    project_->navbar().name = "flat";
    platform::ScriptedUi ui;
    platform::ScopedUi scoped(ui);
    platform::MessageReceiver dialog([](int, intptr_t, intptr_t) -> intptr_t { return 0; });
    platform::MessageReceiver main([](int, intptr_t, intptr_t) -> intptr_t { return 0; });
    {
      TPDFImportThread worker(main.Target(), dialog.Target(), "{S}", *book_, *project_);
      ASSERT_TRUE(worker.OpenPdf((testenv::CorpusDir() / "pdf/pdflatex-outline.pdf").string()));
      worker.SetFormat(1);
      worker.Resume();
      platform::JoinProcessingMessages(worker);
      platform::ProcessMessages();
      ASSERT_EQ(worker.Result(), TPDFImportResult::Done) << worker.ErrorText();
    }
    // A logo picture of the author's, 120 x 60.
    platform::Bitmap logo(120, 60, platform::PixelFormat::Bgr24);
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 120; ++x) logo.SetPixel(x, y, 0xFFC01020);
    SaveGPImage(logo, S(out_->path() / "Brand.png"));
    ready_ = true;
  }
  static void TearDownTestSuite() {
    delete out_;
    out_ = nullptr;
    project_.reset();
    book_.reset();
    platform::DeleteTree(home_ / "Temp");
  }
  void SetUp() override { ASSERT_TRUE(ready_) << "the book could not be imported; see above"; }

  static fs::path Work(const std::string& relative) { return home_ / "Temp/files" / relative; }

  // The row's setting on a copy of the imported book, the working book's skin and book settings made
  // as the Design tab makes them, the book published and opened; every check of the row must pass.
  static void Check(const Row& row) {
    SCOPED_TRACE(row.name);
    TMBook book;
    book_->CopyTo(book);
    TQBProject project;
    project.Assign(*project_);
    project.navbar().usefile = false;  // bars in colours unless a row says otherwise
    row.set(book, project);
    const std::string toolbar = S(Work("res/other/toolbar.swf"));
    fs::copy_file(home_ / "res/layout/layout1/toolbar.swf", Work("res/other/toolbar.swf"),
                  fs::copy_options::overwrite_existing);
    BuildToolbarSkin(toolbar, project);
    ApplyProjectToBook(book, project);

    platform::MessageReceiver progress([](int, intptr_t, intptr_t) -> intptr_t { return 0; });
    TPublishThread thread(progress.Target(), project, book, S(out_->path()), row.name, pmHTML);
    thread.Resume();
    thread.WaitFor();
    platform::ProcessMessages();
    ASSERT_TRUE(thread.Published()) << thread.ErrorText();

    nlohmann::json list = nlohmann::json::array();
    for (const auto& [name, expression] : row.checks) list.push_back({name, expression});
    const fs::path checks = out_->path() / (row.name + ".json");
    testenv::WriteFile(checks, list.dump());
    std::string output;
    const fs::path script = testenv::SourceDir() / "tests/viewer/look_driver.py";
    const char* shots = std::getenv("TL_VIEWER_SHOTS");
    testenv::RunCommand("python3 '" + script.string() + "' --book '" + (out_->path() / row.name).string() +
                            "' --checks '" + checks.string() + "'" +
                            (shots && *shots ? std::string(" --shots '") + shots + "'" : std::string()) + " 2>&1",
                        &output);
    for (const auto& [name, expression] : row.checks)
      EXPECT_NE(output.find("CHECK " + name + " PASS"), std::string::npos) << name << ": " << expression << "\n"
                                                                           << output;
  }

  static inline fs::path home_;
  static inline testenv::TempDir* out_ = nullptr;
  static inline bool ready_ = false;
  static inline std::unique_ptr<TMBook> book_;
  static inline std::unique_ptr<TQBProject> project_;
};

// A colour as the reader's computed styles give it.
std::string Rgb(int r, int g, int b) {
  return "rgb(" + std::to_string(r) + ", " + std::to_string(g) + ", " + std::to_string(b) + ")";
}

TEST_F(LookSettingsTest, EachSettingShowsInThePublishedBook) {
  ASSERT_TRUE(testenv::HaveTool("chromium")) << "scripts/setup installs Debian's chromium";
  const std::string logo = S(out_->path() / "Brand.png");
  const std::vector<Row> rows = {
      {"logo",
       [&](TMBook&, TQBProject& p) {
         p.logo().usefile = true;
         p.logo().filename = logo;
         p.logo().width = 80;
         p.logo().height = 40;
         p.logo().position = "logo_right_bottom";
         p.logo().url = "https://example.com/";
       },
       {{"logo_drawn",
         "(function(){var i=document.querySelector('img.tl-logo');"
         "return !!i && i.complete && i.naturalWidth > 0 && i.getBoundingClientRect().width === 80;})()"},
        {"logo_corner",
         "(function(){var r=document.querySelector('img.tl-logo').getBoundingClientRect();"
         "return r.right > innerWidth - 20 && r.bottom > innerHeight - 100;})()"},
        {"logo_link", "document.querySelector('img.tl-logo').classList.contains('tl-link')"}}},
      {"no_logo",
       [](TMBook&, TQBProject& p) { p.logo().usefile = false; },
       {{"no_logo", "!document.querySelector('img.tl-logo')"}}},
      {"top_bar_off",
       [](TMBook&, TQBProject& p) { p.navbar().usetop = false; },
       {{"top_bare", "__style('.tl-top','backgroundColor') === 'rgba(0, 0, 0, 0)'"},
        {"bottom_kept", "__style('.tl-bottom','backgroundColor') !== 'rgba(0, 0, 0, 0)'"}}},
      {"dark_bars",
       [](TMBook&, TQBProject& p) {
         p.navbar().color = 0x333333;
         p.navbar().alpha = 100;
       },
       {{"bar_colour", "__style('.tl-bottom','backgroundColor') === '" + Rgb(51, 51, 51) + "'"},
        {"icons_light", "__style('.tl-bottom .tl-btn','color') === '" + Rgb(242, 244, 247) + "'"},
        {"counter_light", "__style('.tl-pagenumber','color') === '" + Rgb(242, 244, 247) +
                              "' && document.querySelector('.tl-pagenumber').innerText.length > 0"},
        {"bar_opaque", "__style('.tl-bottom','opacity') === '1'"},
        {"pictures_light", "__style('.tl-bottom .tl-btn img','filter').indexOf('invert(1)') === 0"}}},
      {"page_colour",
       [](TMBook& b, TQBProject&) {
         // #ffeeaa at transparency 7: alpha byte (10 - 7) * 255 div 10.
         TMPages& pages = b.Chapters().GetItem(0)->Pages();
         for (int i = 0; i < pages.Count(); ++i) pages.GetItem(i)->bgcolor = (int64_t{76} << 24) | 0xFFEEAA;
       },
       {{"on_paper",
         "(function(){var s=getComputedStyle(document.querySelector('.tl-slot .tl-page'));"
         "return s.backgroundColor === 'rgb(255, 255, 255)' && "
         "s.backgroundImage.indexOf('rgba(255, 238, 170, 0.298)') >= 0;})()"}}},
      {"page_sound_on",
       [](TMBook& b, TQBProject&) { b.pagesounds = true; },
       {{"sound_on_turn",
         "(async function(){Turnleaf.viewer.action('next'); await __sleep(1500);"
         "return Turnleaf.viewer.flipSounds === 1;})()"}}},
      {"page_sound_off",
       [](TMBook& b, TQBProject&) { b.pagesounds = false; },
       {{"silent_turn",
         "(async function(){Turnleaf.viewer.action('next'); await __sleep(1500);"
         "return Turnleaf.viewer.current === 1 && !Turnleaf.viewer.flipSounds;})()"}}},
      {"right_to_left",
       [](TMBook&, TQBProject& p) { p.right2left = true; },
       {{"next_mirrored", "__style('.tl-btn[data-action=next]','transform') === 'matrix(-1, 0, 0, 1, 0, 0)'"},
        {"rtl_class", "document.querySelector('.tl-root').classList.contains('tl-rtl')"}}},
      {"left_to_right",
       [](TMBook&, TQBProject& p) { p.right2left = false; },
       {{"next_plain", "__style('.tl-btn[data-action=next]','transform') === 'none'"}}},
      {"title",
       [](TMBook&, TQBProject& p) { p.title().value = "Harbour Guide"; },
       {{"browser_title", "document.title === 'Harbour Guide'"},
        {"top_bar_title", "document.querySelector('.tl-title').innerText === 'Harbour Guide'"}}},
      {"page_title_set",
       [](TMBook&, TQBProject& p) {
         p.title().value = "Harbour Guide";
         p.tag_title = "Guide (web)";
       },
       {{"browser_title_set", "document.title === 'Guide (web)'"}}},
  };
  for (const Row& row : rows) Check(row);
}

}  // namespace
