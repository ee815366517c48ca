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
        // The page number keeps the author's colour (white by default) on the dark bar.
        {"counter_light", "__style('.tl-pagenumber','color') === '" + Rgb(255, 255, 255) +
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

// The title's and the page number's font, size, colour, style and link.
TEST_F(LookSettingsTest, TitleAndPageNumberShowAsSet) {
  ASSERT_TRUE(testenv::HaveTool("chromium")) << "scripts/setup installs Debian's chromium";
  const std::vector<Row> rows = {
      {"title_style",
       [](TMBook&, TQBProject& p) {
         p.title().value = "Harbour Guide";
         p.title().color = 0x0000FF;
         p.title().size = 20;
         p.title().font = "DejaVu Serif";
         p.title().bold = false;
         p.title().underline = true;
         p.title().url = "https://example.com/guide";
       },
       {{"title_colour", "__style('.tl-title','color') === '" + Rgb(0, 0, 255) + "'"},
        {"title_size", "__style('.tl-title','fontSize') === '20px'"},
        {"title_font", "__style('.tl-title','fontFamily').indexOf('DejaVu Serif') >= 0"},
        {"title_plain_weight", "__style('.tl-title','fontWeight') === '400'"},
        {"title_underlined", "__style('.tl-title','textDecorationLine') === 'underline'"},
        {"title_link", "document.querySelector('.tl-title').classList.contains('tl-link')"}}},
      {"page_number_style",
       [](TMBook&, TQBProject& p) {
         p.pagination().usepagination = true;
         p.pagination().color = 0xFF0000;
         p.pagination().size = 18;
         p.pagination().font = "DejaVu Serif";
         p.pagination().bold = true;
         p.pagination().italic = true;
       },
       {{"counter_colour", "__style('.tl-pagenumber','color') === '" + Rgb(255, 0, 0) + "'"},
        {"counter_size", "__style('.tl-pagenumber','fontSize') === '18px'"},
        {"counter_font", "__style('.tl-pagenumber','fontFamily').indexOf('DejaVu Serif') >= 0"},
        {"counter_bold_italic",
         "__style('.tl-pagenumber','fontWeight') === '700' && __style('.tl-pagenumber','fontStyle') === 'italic'"}}},
      {"page_number_off",
       [](TMBook&, TQBProject& p) { p.pagination().usepagination = false; },
       {{"no_counter", "__style('.tl-pagenumber','display') === 'none'"}}},
  };
  for (const Row& row : rows) Check(row);
}

// The bars' switches and transparency; the stage's colour, gradient and picture.
TEST_F(LookSettingsTest, BarsAndBackgroundShowAsSet) {
  ASSERT_TRUE(testenv::HaveTool("chromium")) << "scripts/setup installs Debian's chromium";
  const std::string logo = S(out_->path() / "Brand.png");
  const std::vector<Row> rows = {
      {"bottom_bar_off",
       [](TMBook&, TQBProject& p) { p.navbar().usebottom = false; },
       {{"bottom_bare", "__style('.tl-bottom','backgroundColor') === 'rgba(0, 0, 0, 0)'"},
        {"top_kept", "__style('.tl-top','backgroundColor') !== 'rgba(0, 0, 0, 0)'"}}},
      {"bar_transparency",
       [](TMBook&, TQBProject& p) {
         p.navbar().color = 0x333333;
         p.navbar().alpha = 40;
       },
       {{"bar_alpha", "__style('.tl-bottom','backgroundColor') === 'rgba(51, 51, 51, 0.4)'"}}},
      {"background_colour",
       [](TMBook&, TQBProject& p) {
         p.background().usefile = false;
         p.background().usegradient = false;
         p.background().color = 0x336699;
       },
       {{"stage_colour", "__style('.tl-background','backgroundColor') === '" + Rgb(51, 102, 153) + "'"}}},
      {"background_gradient",
       [](TMBook&, TQBProject& p) {
         p.background().usefile = false;
         p.background().usegradient = true;
         p.background().gradienttype = "radial";
         p.background().color = 0x000000;
         p.background().color2 = 0xFFFFFF;
       },
       {{"stage_gradient",
         "__style('.tl-background','backgroundImage') === "
         "'radial-gradient(rgb(255, 255, 255), rgb(0, 0, 0))'"}}},
      {"background_picture",
       [&](TMBook&, TQBProject& p) {
         // The picture where the working book's rebuild puts it.
         fs::copy_file(out_->path() / "Brand.png", Work("res/other/background.png"),
                       fs::copy_options::overwrite_existing);
         p.background().usefile = true;
         p.background().filename = logo;
         p.background().alpha = 0.5;
       },
       {{"stage_picture",
         "(async function(){var u=__style('.tl-background','backgroundImage').slice(5,-2);"
         "var i=new Image(); i.src=u; await i.decode().catch(function(){});"
         "return u.indexOf('res/other/background.png') > 0 && i.naturalWidth === 120;})()"},
        {"stage_picture_alpha", "__style('.tl-background','opacity') === '0.5'"}}},
  };
  for (const Row& row : rows) Check(row);
}

// Hard and soft pages, where the book opens, the cover beside page 2, the password, auto play.
TEST_F(LookSettingsTest, TurningAndOpeningFollowTheSettings) {
  ASSERT_TRUE(testenv::HaveTool("chromium")) << "scripts/setup installs Debian's chromium";
  const std::vector<Row> rows = {
      {"hard_cover",
       [](TMBook&, TQBProject& p) {
         p.hardcover = true;
         p.hardpage = false;
       },
       {{"cover_turns_hard",
         "(function(){var v=Turnleaf.viewer,l=v.leaf(0,1),h=!!l&&l.node.classList.contains('tl-hard');"
         "if(l)l.remove();v.placeSpread(v.current);v.layout();return h;})()"}}},
      {"soft_pages",
       [](TMBook&, TQBProject& p) {
         p.hardcover = false;
         p.hardpage = false;
       },
       {{"cover_turns_soft",
         "(function(){var v=Turnleaf.viewer,l=v.leaf(0,1),h=!!l&&l.node.classList.contains('tl-soft');"
         "if(l)l.remove();v.placeSpread(v.current);v.layout();return h;})()"}}},
      {"cover_cannot_close",
       [](TMBook&, TQBProject& p) { p.canclose = false; },
       {{"opens_inside",
         "Turnleaf.spreads.pagesOf(Turnleaf.viewer.spreads[Turnleaf.viewer.current]).indexOf(1) >= 0"}}},
      {"cover_not_centred",
       [](TMBook&, TQBProject& p) { p.centercovor = false; },
       {{"cover_beside_page_two", "Turnleaf.spreads.pagesOf(Turnleaf.viewer.spreads[0]).join() === '0,1'"}}},
      {"password",
       [](TMBook&, TQBProject& p) {
         p.usepassword = true;
         p.password = "harbour";
         p.pwstart = 2;
       },
       {{"asks_for_password",
         "(async function(){Turnleaf.viewer.action('next'); await __sleep(800);"
         "return !!document.querySelector('.tl-password') && Turnleaf.viewer.current === 0;})()"}}},
      {"auto_play",
       [](TMBook&, TQBProject& p) {
         p.slidestart = true;
         p.slidedelay = 1;
       },
       // One second a page; a loaded machine may start the show late, so the check waits for the turn.
       {{"turns_by_itself",
         "(async function(){for (let i = 0; i < 75; i++) {if (Turnleaf.viewer.current >= 1) return true;"
         " await __sleep(200);} return false;})()"}}},
  };
  for (const Row& row : rows) Check(row);
}

// Zoom steps and double click, hidden toolbar buttons, the author's hot keys.
TEST_F(LookSettingsTest, ZoomButtonsAndKeysFollowTheSettings) {
  ASSERT_TRUE(testenv::HaveTool("chromium")) << "scripts/setup installs Debian's chromium";
  const std::vector<Row> rows = {
      {"zoom_steps",
       [](TMBook&, TQBProject& p) {
         p.zoomsnap = "1, 2";
         p.zoomdoubleclick = true;
       },
       {{"zoom_in_doubles",
         "(function(){var v=Turnleaf.viewer,s=v.pixelScale;v.action('zoomin');"
         "var r=Math.abs(v.pixelScale/s-2)<0.01;v.action('zoomin');r=r&&Math.abs(v.pixelScale/s-2)<0.01;"
         "v.zoom(-5);return r;})()"},
        {"double_click_zooms",
         "(async function(){var v=Turnleaf.viewer;v.stage.dispatchEvent(new MouseEvent('dblclick',{bubbles:true}));"
         "await __sleep(100);var z=v.zoomIndex===1;v.zoom(-5);return z;})()"}}},
      {"hidden_buttons",
       [](TMBook&, TQBProject& p) {
         p.navbtn().previous = false;
         p.navbtn().print = false;
         p.navbtn().thumbnail = false;
         p.navbtn().zoomin = false;
         p.navbtn().searchbox = false;
       },
       {{"buttons_gone",
         "!document.querySelector('.tl-btn[data-action=previouse]') && "
         "!document.querySelector('.tl-btn[data-action=print]') && "
         "!document.querySelector('.tl-btn[data-action=thumbnail]') && "
         "!document.querySelector('.tl-btn[data-action=zoomin]') && !document.querySelector('.tl-searchbox')"},
        {"others_kept", "!!document.querySelector('.tl-btn[data-action=toc]')"}}},
      {"hot_key",
       [](TMBook&, TQBProject& p) {
         p.navbtn().usekey = true;
         p.navbtn().keynextpage = 78;  // N
       },
       {{"n_turns",
         "(async function(){var e=new KeyboardEvent('keydown',{bubbles:true,key:'n'});"
         "Object.defineProperty(e,'keyCode',{get:function(){return 78;}});document.dispatchEvent(e);"
         "await __sleep(1500);return Turnleaf.viewer.current === 1;})()"}}},
      {"hot_keys_off",
       [](TMBook&, TQBProject& p) {
         p.navbtn().usekey = false;
         p.navbtn().keynextpage = 78;
       },
       {{"n_does_nothing",
         "(async function(){var e=new KeyboardEvent('keydown',{bubbles:true,key:'n'});"
         "Object.defineProperty(e,'keyCode',{get:function(){return 78;}});document.dispatchEvent(e);"
         "await __sleep(1500);return Turnleaf.viewer.current === 0;})()"}}},
  };
  for (const Row& row : rows) Check(row);
}

}  // namespace
