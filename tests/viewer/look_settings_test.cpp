// What the author sets on the Design tab is what the reader shows: each row sets one look setting on
// a book imported from a corpus PDF, builds the working book's skin and settings as the Design tab
// does, publishes the book and opens it in headless Chromium, where its effect is checked in the DOM.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "model/GDIUtils.h"
#include "model/MBook.h"
#include "model/MLinks.h"
#include "model/MPageElements.h"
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
#include "ui/logic/DownloadSettingRules.h"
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
  // as the Design tab makes them, and the book published under the row's name.
  static void Publish(const Row& row) {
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
  }

  // Every row's book published, then all of them opened one after the other in one browser; every
  // check of every row must pass.
  static void Check(const std::vector<Row>& rows) {
    nlohmann::json plan = nlohmann::json::array();
    for (const Row& row : rows) {
      Publish(row);
      nlohmann::json checks = nlohmann::json::array();
      for (const auto& [name, expression] : row.checks) checks.push_back({row.name + "/" + name, expression});
      plan.push_back({{"book", (out_->path() / row.name).string()}, {"checks", checks}});
    }
    const fs::path planFile = out_->path() / "plan.json";
    testenv::WriteFile(planFile, plan.dump());
    std::string output;
    const fs::path script = testenv::SourceDir() / "tests/viewer/look_driver.py";
    const char* shots = std::getenv("TL_VIEWER_SHOTS");
    testenv::RunCommand("python3 '" + script.string() + "' --plan '" + planFile.string() + "'" +
                            (shots && *shots ? std::string(" --shots '") + shots + "'" : std::string()) + " 2>&1",
                        &output);
    for (const Row& row : rows)
      for (const auto& [name, expression] : row.checks)
        EXPECT_NE(output.find("CHECK " + row.name + "/" + name + " PASS"), std::string::npos)
            << row.name << "/" << name << ": " << expression << "\n"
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

// One second of silence as a WAV file (the reader's browser plays it whatever its name says).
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

// A press and release at (x, y) of the window on the reader's stage, as a mouse click gives them.
std::string Press(const std::string& x, const std::string& y) {
  return "['pointerdown','pointerup'].forEach(function(t){Turnleaf.viewer.stage.dispatchEvent(new PointerEvent(t,"
         "{bubbles:true,clientX:" +
         x + ",clientY:" + y + ",button:0,pointerId:1,isPrimary:true,pointerType:'mouse'}));});";
}

// Waits until the expression is true, for as long as the driver has time; a pause (__sleep) only shows
// that something does not happen.
std::string WaitFor(const std::string& expression) { return "await __until(function(){return " + expression + ";});"; }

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
       // The whole bar goes: its buttons, the title, the search box and the zoom bar with it.
       {{"top_gone",
         "__style('.tl-top','display') === 'none' && "
         "['.tl-title','.tl-searchbox','.tl-group[data-group=lefttop] .tl-btn'].every(function(q){"
         "var n=document.querySelector(q);return !n || n.getBoundingClientRect().width === 0;})"},
        {"bottom_kept",
         "__style('.tl-bottom','backgroundColor') !== 'rgba(0, 0, 0, 0)' && "
         "document.querySelector('.tl-bottom .tl-btn').getBoundingClientRect().width > 0"}}},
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
       {{"sound_on_turn", "(async function(){Turnleaf.viewer.action('next');" +
                              WaitFor("Turnleaf.viewer.flipSounds === 1") +
                              "return Turnleaf.viewer.flipSounds === 1;})()"}}},
      {"page_sound_off",
       [](TMBook& b, TQBProject&) { b.pagesounds = false; },
       {{"silent_turn", "(async function(){var v=Turnleaf.viewer;v.action('next');" +
                            WaitFor("v.current === 1 && !v.busy") + "return v.current === 1 && !v.flipSounds;})()"}}},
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
  Check(rows);
}

// The title's and the page number's font, size, colour, style and link.
TEST_F(LookSettingsTest, TitleAndPageNumberShowAsSet) {
  ASSERT_TRUE(testenv::HaveTool("chromium")) << "scripts/setup installs Debian's chromium";
  const std::vector<Row> rows = {
      {"title_style",
       [](TMBook&, TQBProject& p) {
         p.navbar().color = 0xFFFFFF;  // a light bar, on which the author's colours read as they are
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
         p.navbar().color = 0xFFFFFF;
         p.pagination().usepagination = true;
         p.pagination().color = 0xC00000;
         p.pagination().size = 18;
         p.pagination().font = "DejaVu Serif";
         p.pagination().bold = true;
         p.pagination().italic = true;
       },
       {{"counter_colour", "__style('.tl-pagenumber','color') === '" + Rgb(192, 0, 0) + "'"},
        {"counter_size", "__style('.tl-pagenumber','fontSize') === '18px'"},
        {"counter_font", "__style('.tl-pagenumber','fontFamily').indexOf('DejaVu Serif') >= 0"},
        {"counter_bold_italic",
         "__style('.tl-pagenumber','fontWeight') === '700' && __style('.tl-pagenumber','fontStyle') === 'italic'"}}},
      {"page_number_off",
       [](TMBook&, TQBProject& p) { p.pagination().usepagination = false; },
       {{"no_counter", "__style('.tl-pagenumber','display') === 'none'"}}},
      {"green_on_dark",
       [](TMBook&, TQBProject& p) {
         // A theme's green title and page number, then a dark bar chosen: both stay readable (4.5:1)
         // and green.
         p.navbar().color = 0x333333;
         p.navbar().alpha = 100;
         p.title().value = "Harbour Guide";
         p.title().color = 0x3B8452;
         p.pagination().usepagination = true;
         p.pagination().color = 0x3B8452;
       },
       {{"readable_green",
         "(function(){function rgb(q){return __style(q,'color').match(/\\d+/g).map(Number);}"
         "function l(c){return c.map(function(v){v/=255;return v<=0.04045?v/12.92:Math.pow((v+0.055)/1.055,2.4);})"
         ".reduce(function(s,v,i){return s+[0.2126,0.7152,0.0722][i]*v;},0);}"
         "var bar=l([51,51,51]);return ['.tl-title','.tl-pagenumber'].every(function(q){var c=rgb(q);"
         "return (l(c)+0.05)/(bar+0.05)>=4.5 && c[1]>c[0] && c[1]>c[2];}) || "
         "[__style('.tl-title','color'),__style('.tl-pagenumber','color')];})()"}}},
  };
  Check(rows);
}

// The bars' switches and transparency; the stage's colour, gradient and picture.
TEST_F(LookSettingsTest, BarsAndBackgroundShowAsSet) {
  ASSERT_TRUE(testenv::HaveTool("chromium")) << "scripts/setup installs Debian's chromium";
  const std::string logo = S(out_->path() / "Brand.png");
  const std::vector<Row> rows = {
      {"bar_size_and_insets",
       [](TMBook&, TQBProject& p) {
         p.navbar().height = 50;
         p.navbar().left = 30;
         p.navbar().right = 50;
       },
       {{"bar_box",
         "(function(){var r=document.querySelector('.tl-top').getBoundingClientRect();"
         "return r.height === 50 && r.left === 30 && innerWidth - r.right === 50 || [r.left, r.right, "
         "r.height];})()"}}},
      {"bar_pictures",
       [&](TMBook&, TQBProject& p) {
         // A bar style of the author's with its two pictures.
         const fs::path style = home_ / "res/navbar/pictures";
         fs::create_directories(style);
         testenv::WriteFile(style / "info.ini", "[info]\r\ntop=top.png\r\nbottom=bottom.png\r\n");
         fs::copy_file(out_->path() / "Brand.png", style / "top.png", fs::copy_options::overwrite_existing);
         fs::copy_file(out_->path() / "Brand.png", style / "bottom.png", fs::copy_options::overwrite_existing);
         p.navbar().usefile = true;
         p.navbar().name = "pictures";
         p.navbar().topfile = "top.png";
         p.navbar().bottomfile = "bottom.png";
       },
       {{"bar_picture",
         "(async function(){var u=__style('.tl-top','backgroundImage').slice(5,-2);var i=new Image();i.src=u;"
         "await i.decode().catch(function(){});return /res\\/navbar\\/top\\.png$/.test(u) && i.naturalWidth === 120 && "
         "/res\\/navbar\\/bottom\\.png/.test(__style('.tl-bottom','backgroundImage'));})()"}}},
      {"bottom_bar_off",
       [](TMBook&, TQBProject& p) { p.navbar().usebottom = false; },
       {{"bottom_gone",
         "__style('.tl-bottom','display') === 'none' && "
         "document.querySelector('.tl-pagenumber').getBoundingClientRect().width === 0"},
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
      {"background_tiled",
       [&](TMBook&, TQBProject& p) {
         fs::copy_file(out_->path() / "Brand.png", Work("res/other/background.png"),
                       fs::copy_options::overwrite_existing);
         p.background().usefile = true;
         p.background().filename = logo;
         p.background().backgroundrepeat = true;
         p.background().anchors = "0,0,pw,ph";
       },
       {{"stage_tiled", "__style('.tl-background','backgroundRepeat') === 'repeat'"}}},
      {"background_centred",
       [&](TMBook&, TQBProject& p) {
         fs::copy_file(out_->path() / "Brand.png", Work("res/other/background.png"),
                       fs::copy_options::overwrite_existing);
         p.background().usefile = true;
         p.background().filename = logo;
         p.background().backgroundrepeat = false;
         p.background().anchors = "(pw-w)/2, (ph-h)/2";
       },
       {{"stage_centred",
         "__style('.tl-background','backgroundRepeat') === 'no-repeat' && "
         "__style('.tl-background','backgroundSize') === 'auto' && "
         "__style('.tl-background','backgroundPosition') === '50% 50%'"}}},
      {"background_stretched",
       [&](TMBook&, TQBProject& p) {
         fs::copy_file(out_->path() / "Brand.png", Work("res/other/background.png"),
                       fs::copy_options::overwrite_existing);
         p.background().usefile = true;
         p.background().filename = logo;
         p.background().backgroundrepeat = false;
         p.background().anchors = "0,0,pw,ph";
       },
       {{"stage_stretched", "__style('.tl-background','backgroundSize') === '100% 100%'"}}},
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
  Check(rows);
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
         "(async function(){Turnleaf.viewer.action('next');" + WaitFor("!!document.querySelector('.tl-password')") +
             "return !!document.querySelector('.tl-password') && Turnleaf.viewer.current === 0;})()"}}},
      {"hard_pages",
       [](TMBook&, TQBProject& p) {
         p.hardcover = false;
         p.hardpage = true;
       },
       {{"page_turns_hard",
         "(function(){var v=Turnleaf.viewer,l=v.leaf(0,1),h=!!l&&l.node.classList.contains('tl-hard');"
         "if(l)l.remove();v.placeSpread(v.current);v.layout();return h;})()"}}},
      {"auto_play_repeats",
       [](TMBook&, TQBProject& p) {
         p.slidestart = true;
         p.slidedelay = 1;
         p.sliderepeat = true;
       },
       // Three spreads: the show reaches the last and starts again from the cover.
       {{"starts_again", "(async function(){var v=Turnleaf.viewer;" + WaitFor("v.current === 2") +
                             WaitFor("v.current === 0") + "return v.current === 0 && !!v.timer;})()"}}},
      {"auto_play",
       [](TMBook&, TQBProject& p) {
         p.slidestart = true;
         p.slidedelay = 1;
       },
       // One second a page; a loaded machine may start the show late, so the check waits for the turn.
       {{"turns_by_itself",
         "(async function(){" + WaitFor("Turnleaf.viewer.current >= 1") + "return Turnleaf.viewer.current >= 1;})()"}}},
  };
  Check(rows);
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
         "(async function(){var v=Turnleaf.viewer;v.stage.dispatchEvent(new MouseEvent('dblclick',{bubbles:true}));" +
             WaitFor("v.zoomIndex === 1") + "var z=v.zoomIndex===1;v.zoom(-5);return z;})()"}}},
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
      {"button_style",
       [](TMBook&, TQBProject& p) { p.navbtn().name = "flat"; },
       {{"button_pictures",
         "(async function(){var i=document.querySelector('.tl-btn[data-action=next] img');if(!i)return false;"
         "await i.decode().catch(function(){});return /res\\/navbtn\\/next\\.png$/.test(i.src) && i.naturalWidth > "
         "0;})()"}}},
      {"other_buttons_hidden",
       [](TMBook&, TQBProject& p) {
         p.navbtn().firstpage = false;
         p.navbtn().play = false;
         p.navbtn().fullscreen = false;
         p.navbtn().download = false;
         p.navbtn().share = false;
         p.navbtn().toc = false;
         p.navbtn().search = false;
         p.navbtn().bookmarks = false;
         p.navbtn().music = false;
       },
       {{"buttons_gone",
         "['firstpage','lastpage','play','stop','fullscreen','exitfullscreen','download','share','toc','search',"
         "'bookmarks','music','mute'].every(function(n){return "
         "!document.querySelector('.tl-btn[data-action='+n+']');})"},
        {"others_kept",
         "!!document.querySelector('.tl-btn[data-action=next]') && "
         "!!document.querySelector('.tl-btn[data-action=print]')"}}},
      {"button_margins",
       [](TMBook&, TQBProject& p) {
         p.navbtn().margin_lt_x = 60;
         p.navbtn().margin_rb_x = 90;
         p.navbtn().margin_lt_y = 2;
         p.navbtn().margin_lb_y = 3;
       },
       {{"left_group_inset", "document.querySelector('[data-group=lefttop]').getBoundingClientRect().left >= 60"},
        {"groups_from_top_and_bottom",
         "(function(){var t=document.querySelector('[data-group=lefttop]').getBoundingClientRect(),"
         "b=document.querySelector('[data-group=leftbottom]').getBoundingClientRect();"
         "return t.top === 2 && innerHeight - b.bottom === 3 || [t.top, innerHeight - b.bottom];})()"},
        {"right_group_inset",
         "innerWidth - document.querySelector('[data-group=rightbottom]').getBoundingClientRect().right >= 90"}}},
      {"hot_key",
       [](TMBook&, TQBProject& p) {
         p.navbtn().usekey = true;
         p.navbtn().keynextpage = 78;  // N
       },
       {{"n_turns",
         "(async function(){var e=new KeyboardEvent('keydown',{bubbles:true,key:'n'});"
         "Object.defineProperty(e,'keyCode',{get:function(){return 78;}});document.dispatchEvent(e);" +
             WaitFor("Turnleaf.viewer.current === 1") + "return Turnleaf.viewer.current === 1;})()"}}},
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
  Check(rows);
}

// The book's own look: reflection, mini mode, page edges and spine, margins.
TEST_F(LookSettingsTest, BookLookFollowsTheSettings) {
  ASSERT_TRUE(testenv::HaveTool("chromium")) << "scripts/setup installs Debian's chromium";
  const std::string page = "document.querySelector('.tl-slot.tl-right').getBoundingClientRect()";
  const std::vector<Row> rows = {
      {"reflection",
       [](TMBook&, TQBProject& p) {
         p.reflection = true;
         p.reflectionalpha = 0.4;
         p.reflectionfade = true;
         p.reflectionoffset = 10;
       },
       {{"mirrored_below",
         "(function(){var r=__style('.tl-book','webkitBoxReflect');"
         "return /^below [1-9]/.test(r) && r.indexOf('rgba(0, 0, 0, 0.4)') > 0 && r.indexOf('rgba(0, 0, 0, 0)') > "
         "0;})()"},
        // The reflection has room below the book.
        {"room_below", "(function(){var r=" + page + ";return innerHeight - 40 - r.bottom > 0.15 * r.height;})()"}}},
      {"mini_mode",
       [](TMBook&, TQBProject& p) {
         p.minimode = true;
         p.miniwidth = 2000;
         p.miniheight = 2000;
       },
       {{"book_alone",
         "document.querySelector('.tl-root').classList.contains('tl-mini') && __style('.tl-bottom','display') === "
         "'none' && __style('.tl-top','display') === 'none' && Turnleaf.viewer.stage.getBoundingClientRect().top === "
         "0"}}},
      {"mini_mode_large_window",
       [](TMBook&, TQBProject& p) {
         p.minimode = true;
         p.miniwidth = 400;
         p.miniheight = 300;
       },
       {{"bars_kept",
         "!document.querySelector('.tl-root').classList.contains('tl-mini') && __style('.tl-bottom','display') !== "
         "'none'"}}},
      {"thick_pages_coloured_spine",
       [](TMBook&, TQBProject& p) {
         p.pagethickness = 2;
         p.spinecurvature = 0.5;
         p.spinecolor = 0x3366CC;
       },
       // At the cover every page lies on the right.
       {{"edge_of_unread_pages",
         "document.querySelector('.tl-edge-right').offsetWidth > 8 && __style('.tl-edge-left','display') === 'none'"},
        {"edge_both_sides", "(async function(){var v=Turnleaf.viewer;v.action('next');" +
                                WaitFor("v.current === 1 && !v.busy") +
                                "return document.querySelector('.tl-edge-left').offsetWidth > 0 && "
                                "document.querySelector('.tl-edge-right').offsetWidth > 0;})()"},
        {"spine_colour",
         "__style('.tl-slot.tl-right','backgroundImage','::before').indexOf('rgba(51, 102, 204, 0.18)') >= 0"}}},
      {"thin_pages_flat_spine",
       [](TMBook&, TQBProject& p) {
         p.pagethickness = 0;
         p.spinecurvature = 0;
       },
       {{"no_edges", "__style('.tl-edge-right','display') === 'none' && __style('.tl-edge-left','display') === 'none'"},
        {"no_spine_shade", "/rgba\\([0-9, ]+, 0\\)/.test(__style('.tl-slot.tl-right','backgroundImage','::before'))"}}},
      {"margins",
       [](TMBook&, TQBProject& p) {
         p.marginleft = 300;
         p.marginright = 60;
         p.margintop = 150;
         p.marginbottom = 60;
       },
       {{"inside_margins", "(function(){var r=" + page +
                               ";return r.left >= 299 && innerWidth - r.right >= 59 && r.top >= 149 && innerHeight - "
                               "r.bottom >= 59;})()"},
        // The cover stands alone in the right half of the book, in the middle between the margins.
        {"centred_between_margins",
         "(function(){var r=Turnleaf.viewer.bookNode.getBoundingClientRect();"
         "var c=(300 + Turnleaf.viewer.stage.clientWidth - 60) / 2;"
         "return Math.abs(r.left + r.width * 3 / 4 - c) < 2 || [r.left, r.width, c];})()"},
        {"no_reflection", "__style('.tl-book','webkitBoxReflect') === 'none'"}}},
  };
  Check(rows);
}

// How pages turn: where a page can be taken, how fast it turns, the corner hint, the cursor, how many
// pages stay loaded.
TEST_F(LookSettingsTest, TurningFeelFollowsTheSettings) {
  ASSERT_TRUE(testenv::HaveTool("chromium")) << "scripts/setup installs Debian's chromium";
  const std::string box = "var r=Turnleaf.viewer.bookNode.getBoundingClientRect();";
  const std::vector<Row> rows = {
      {"drag_area_top_corner",
       [](TMBook&, TQBProject& p) {
         p.dragarea = "top";
         p.dragrange = "60";
       },
       {{"bottom_corner_holds", "(async function(){" + box + Press("r.right-10", "r.bottom-10") +
                                    "await __sleep(1200);return Turnleaf.viewer.current === 0;})()"},
        {"inner_top_holds", "(async function(){" + box + Press("r.right-200", "r.top+10") +
                                "await __sleep(1200);return Turnleaf.viewer.current === 0;})()"},
        {"top_corner_turns", "(async function(){var v=Turnleaf.viewer;" + box + Press("r.right-10", "r.top+10") +
                                 WaitFor("v.current === 1") + "return v.current === 1;})()"}}},
      {"flip_instant",
       [](TMBook&, TQBProject& p) { p.dragspeed = 1; },
       {{"turns_at_once",
         "(function(){var v=Turnleaf.viewer;v.action('next');"
         "return v.current === 1 && !v.busy && !document.querySelector('.tl-leaf');})()"}}},
      {"flip_slow_anywhere",
       [](TMBook&, TQBProject& p) {
         p.dragspeed = 0.2;
         p.dragarea = "top,middle,bottom";
         p.dragrange = "auto";
       },
       {{"slow_turn",
         // A leaf drawn while the reader is busy with the turn, however late the frames come.
         "(async function(){var v=Turnleaf.viewer;if (v.flipTime(false) !== 832) return v.flipTime(false);"
         "var turning=false,seen=new MutationObserver(function(){"
         "turning=turning||(v.busy && !!document.querySelector('.tl-leaf'));});"
         "seen.observe(document.body,{childList:true,subtree:true});"
         "v.action('next');turning=turning||(v.busy && !!document.querySelector('.tl-leaf'));" +
             WaitFor("v.current === 1 && !v.busy") + "seen.disconnect();return turning && v.current === 1;})()"},
        {"bottom_corner_turns", "(async function(){var v=Turnleaf.viewer;" + box + Press("r.right-10", "r.bottom-10") +
                                    WaitFor("v.current === 2 && !v.busy") + "return v.current === 2;})()"}}},
      {"corner_hint",
       [](TMBook&, TQBProject& p) { p.cornerhint = true; },
       {{"corner_lifts", "__style('.tl-corner-hint','animationName') === 'tl-corner'"},
        {"gone_after_turn", "(async function(){var v=Turnleaf.viewer;v.action('next');" +
                                WaitFor("v.current === 1 && !v.busy") +
                                "return !document.querySelector('.tl-corner-hint');})()"}}},
      {"no_corner_hint_hand_cursor",
       [](TMBook&, TQBProject& p) {
         p.cornerhint = false;
         p.handcursor = true;
       },
       {{"no_hint", "!document.querySelector('.tl-corner-hint')"},
        {"hand", "__style('.tl-book','cursor') === 'pointer' && __style('.tl-side-right','display') === 'none'"}}},
      {"flip_arrows_keep_visited_pages",
       [](TMBook&, TQBProject& p) {
         p.handcursor = false;
         p.maxloaded = 30;
       },
       {{"arrows",
         "__style('.tl-slot.tl-right','cursor') === 'e-resize' && __style('.tl-side-right','display') !== 'none'"},
        // Four pages, all kept once seen.
        {"visited_kept", "(async function(){var v=Turnleaf.viewer;v.goPage(3);" +
                             WaitFor("v.current === 2 && !v.busy") + "v.goPage(0);" +
                             WaitFor("v.current === 0 && !v.busy") + WaitFor("Object.keys(v.cache).length === 4") +
                             "return Object.keys(v.cache).length === 4;})()"}}},
      {"few_pages_loaded",
       [](TMBook&, TQBProject& p) { p.maxloaded = 3; },
       {{"far_page_let_go", "(async function(){var v=Turnleaf.viewer;v.goPage(3);" +
                                WaitFor("v.current === 2 && !v.busy") + "v.goPage(0);" +
                                WaitFor("v.current === 0 && !v.busy") +
                                WaitFor("Object.keys(v.cache).length === 3 && Object.keys(v.cache).indexOf('3') < 0") +
                                "var k=Object.keys(v.cache);return (k.length === 3 && k.indexOf('3') < 0) ||"
                                " {kept: k, current: v.current, busy: v.busy};})()"}}},
      {"all_pages_loaded",
       [](TMBook&, TQBProject& p) { p.maxloaded = 0; },
       {{"every_page", "(async function(){var v=Turnleaf.viewer;" +
                           WaitFor("Object.keys(v.cache).length === v.book.pages.length") +
                           "return Object.keys(v.cache).length === v.book.pages.length;})()"}}},
  };
  Check(rows);
}

// Zoom at the start, the mouse wheel, the zoomed page following the mouse, the smallest zoom, the zoom bar.
TEST_F(LookSettingsTest, ZoomControlsFollowTheSettings) {
  ASSERT_TRUE(testenv::HaveTool("chromium")) << "scripts/setup installs Debian's chromium";
  const std::string wheel =
      "Turnleaf.viewer.stage.dispatchEvent(new WheelEvent('wheel',{bubbles:true,cancelable:true,deltaY:%,"
      "clientX:640,clientY:400}));";
  auto Wheel = [&](const std::string& delta) {
    std::string w = wheel;
    return w.replace(w.find('%'), 1, delta);
  };
  const std::string move =
      "Turnleaf.viewer.stage.dispatchEvent(new PointerEvent('pointermove',{bubbles:true,clientX:1270,clientY:750,"
      "pointerType:'mouse'}));";
  const std::vector<Row> rows = {
      {"zoom_in_start",
       [](TMBook& b, TQBProject&) {
         b.zoomliquidscaling = false;
         b.zoominit = 2;
       },
       {{"opens_zoomed",
         "(function(){var v=Turnleaf.viewer;return v.zoomIndex > 0 && Math.abs(v.pixelScale / v.scale().fit / "
         "v.zoomSteps[v.zoomIndex] - 1) < 0.01 && v.zoomSteps[v.zoomIndex] === 2 && "
         "v.stage.classList.contains('tl-zoomed');})()"}}},
      {"wheel_zooms_mouse_drag",
       [](TMBook& b, TQBProject&) {
         b.zoomwheel = true;
         b.autoMove = false;
       },
       {{"wheel_zoom", "(async function(){var v=Turnleaf.viewer;" + Wheel("-100") + WaitFor("v.zoomIndex === 1") +
                           "return v.zoomIndex === 1 && v.current === 0;})()"},
        {"drag_pans_only", "(async function(){var s=Turnleaf.viewer.stage,x=s.scrollLeft;" + move +
                               "await __sleep(100);return s.scrollLeft === x;})()"}}},
      {"wheel_turns_fill_stage",
       [](TMBook& b, TQBProject& p) {
         b.zoomwheel = false;
         p.useminfixzoom = true;
         p.zoomminscale = 0.5;
       },
       {{"wheel_turn", "(async function(){var v=Turnleaf.viewer;" + Wheel("100") +
                           WaitFor("v.current === 1 && !v.busy") + "return v.current === 1 && v.zoomIndex === 0;})()"},
        {"no_smaller_than_stage",
         "(function(){var v=Turnleaf.viewer,s=v.pixelScale;v.zoom(-1);return v.pixelScale === s;})()"}}},
      {"mouse_auto_min_step",
       [](TMBook& b, TQBProject& p) {
         b.autoMove = true;
         p.useminfixzoom = false;
         p.zoomminscale = 0.5;
       },
       {{"smaller_than_stage",
         "(function(){var v=Turnleaf.viewer,s=v.pixelScale;v.zoom(-1);var r=Math.abs(v.pixelScale/s-0.5)<0.01;"
         "v.zoom(1);return r && Math.abs(v.pixelScale/s-1)<0.01;})()"},
        {"page_follows_mouse",
         "(async function(){var v=Turnleaf.viewer,s=v.stage;v.zoom(1);" + WaitFor("s.scrollWidth > s.clientWidth") +
             move + WaitFor("s.scrollLeft > 0 && Math.abs(s.scrollLeft - (s.scrollWidth - s.clientWidth)) < 30") +
             "return s.scrollLeft > 0 && Math.abs(s.scrollLeft - (s.scrollWidth - s.clientWidth)) < 30;})()"}}},
      {"zoom_bar",
       [](TMBook&, TQBProject& p) { p.navbtn().zoombar = true; },
       {{"bar_zooms",
         "(function(){var b=document.querySelector('.tl-zoombar');if(!b)return false;b.value='1';"
         "b.dispatchEvent(new Event('input'));return Turnleaf.viewer.zoomIndex === 1;})()"}}},
      {"no_zoom_bar",
       [](TMBook&, TQBProject& p) { p.navbtn().zoombar = false; },
       {{"no_bar", "!document.querySelector('.tl-zoombar')"}}},
  };
  Check(rows);
}

// Analytics, background music, the video player's colour, bookmarks as tags or in a box, full screen.
TEST_F(LookSettingsTest, MediaAndServicesFollowTheSettings) {
  ASSERT_TRUE(testenv::HaveTool("chromium")) << "scripts/setup installs Debian's chromium";
  testenv::WriteFile(Work("res/sounds/music.mp3"), SilentWav());
  testenv::WriteFile(Work("res/pages/clip.mp4"), std::string(64, '\0'));
  const std::string music = S(Work("res/sounds/music.mp3")), clip = S(Work("res/pages/clip.mp4"));
  auto marks = [](TMBook& b) {
    TMBookmark* first = b.bookmarks().Add();
    first->title = "Harbour";
    first->page = 3;
    first->color = 0xE04040;
    TMBookmark* second = b.bookmarks().Add();
    second->title = "Lighthouse";
    second->page = 4;
    second->color = 0x40A040;
  };
  const std::vector<Row> rows = {
      {"google_analytics",
       [](TMBook&, TQBProject& p) { p.gaaccount = "G-TEST123"; },
       {{"snippet",
         "!!document.querySelector('script[src*=\"googletagmanager.com/gtag/js?id=G-TEST123\"]') && "
         "dataLayer.some(function(a){return a[0] === 'config' && a[1] === 'G-TEST123';})"},
        {"script_asked", "@requested googletagmanager.com/gtag/js?id=G-TEST123"}}},
      {"no_analytics",
       [](TMBook&, TQBProject& p) { p.gaaccount = ""; },
       {{"no_snippet", "!document.querySelector('script[src*=\"googletagmanager\"]') && !window.dataLayer"},
        {"nothing_asked", "@unrequested google"},
        {"no_music", "!Turnleaf.viewer.music && !document.querySelector('.tl-btn[data-action=music]')"}}},
      {"background_music",
       [&](TMBook& b, TQBProject& p) {
         p.bgsound = true;
         b.Chapters().GetItem(0)->bgsound = music;
       },
       {{"music_looped",
         "(function(){var a=Turnleaf.viewer.music;return !!a && /res\\/sounds\\/bg\\.mp3$/.test(a.src) && a.loop && "
         "a.getAttribute('data-autoplay') === '1';})()"},
        // The browser may hold sound back until the reader's first click: the music starts then.
        {"music_plays",
         "@gesture (async function(){var v=Turnleaf.viewer;document.dispatchEvent(new PointerEvent('pointerdown',"
         "{bubbles:true}));" +
             WaitFor("!v.music.paused") + "return !v.music.paused;})()"},
        {"music_off", "(async function(){var v=Turnleaf.viewer;v.action('mute');" + WaitFor("v.music.paused") +
                          "return v.music.paused && __style('.tl-btn[data-action=music]','display') !== 'none';})()"}}},
      {"video_skin",
       [&](TMBook& b, TQBProject& p) {
         auto video = std::make_unique<TMVid>(&b.Chapters().GetItem(0)->Pages().GetItem(0)->elem());
         video->left = 40;
         video->top = 40;
         video->width = 320;
         video->height = 240;
         video->Setsrc(clip);
         b.Chapters().GetItem(0)->Pages().GetItem(0)->elem().AddItem(std::move(video));
         p.videoskin = "01";
         p.videoskincolor = (int64_t{0x80} << 24) | 0x2266AA;
       },
       {{"player_colour", "__style('.tl-video','backgroundColor') === 'rgba(34, 102, 170, 0.5)'"}}},
      {"bookmark_tags",
       [&](TMBook& b, TQBProject&) {
         marks(b);
         b.bookmarktype = "tag";
       },
       {{"tags",
         "(function(){var t=document.querySelectorAll('.tl-tag');return t.length === 2 && "
         "t[0].textContent === 'Harbour' && getComputedStyle(t[0]).backgroundColor === '" +
             Rgb(0xE0, 0x40, 0x40) + "';})()"},
        {"tag_opens_page",
         "(async function(){var v=Turnleaf.viewer;document.querySelectorAll('.tl-tag')[1].click();" +
             WaitFor("v.current > 0 && !v.busy") +
             "return Turnleaf.spreads.pagesOf(v.spreads[v.current]).indexOf(v.book.bookmarks[1].page - 1) >= 0;})()"}}},
      {"bookmark_box",
       [&](TMBook& b, TQBProject&) {
         marks(b);
         b.bookmarktype = "box";
       },
       {{"no_tags", "!document.querySelector('.tl-tag')"},
        {"listed_in_box",
         "(async function(){Turnleaf.viewer.openPanel('bookmarks');var p;" +
             WaitFor("(p=document.querySelector('.tl-panel-bookmarks')) && p.innerText.indexOf('Harbour') >= 0") +
             "return !!p && p.innerText.indexOf('Harbour') >= 0 && p.innerText.indexOf('Lighthouse') >= 0;})()"}}},
      {"table_of_contents",
       [&](TMBook&, TQBProject&) {
         // The outline as the Table of contents panel writes it.
         testenv::WriteFile(Work("res/other/toc.xml"),
                            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<toc>\r\n  <item page=\"2\" value=\"Harbour "
                            "walk\">\r\n    <item page=\"3\" value=\"Old pier\"/>\r\n  </item>\r\n</toc>\r\n");
       },
       {{"contents_listed",
         "(async function(){var v=Turnleaf.viewer;await v.openPanel('toc');" +
             WaitFor("document.querySelectorAll('.tl-panel-toc .tl-entry').length > 0") +
             "var e=document.querySelectorAll('.tl-panel-toc .tl-entry');"
             "return e.length === 2 && e[0].textContent === 'Harbour walk' && e[1].textContent === 'Old pier';})()"},
        {"entry_opens_page",
         "(async function(){var v=Turnleaf.viewer;document.querySelectorAll('.tl-panel-toc .tl-entry')[1].click();" +
             WaitFor("v.current > 0 && !v.busy") +
             "return Turnleaf.spreads.pagesOf(v.spreads[v.current]).indexOf(2) >= 0;})()"}}},
      {"download_whole_book",
       [&](TMBook& b, TQBProject& p) {
         testenv::WriteFile(Work("res/downloads/guide.pdf"), "%PDF-1.4\n%%EOF\n");
         TDownloadSettings downloads(b);
         downloads.SetAllPages(S(Work("res/downloads/guide.pdf")));
         p.navbtn().download = true;
       },
       {{"whole_book_offered", "(async function(){Turnleaf.viewer.action('download');" +
                                   WaitFor("!!document.querySelector('.tl-panel-download a[download]')") +
                                   "var a=document.querySelector('.tl-panel-download a[download]');return !!a && "
                                   "/guide\\.pdf$/.test(a.href);})()"}}},
      {"fullscreen_opened",
       [](TMBook&, TQBProject& p) { p.fullscreenopened = true; },
       {{"full_screen_at_first_click",
         "@gesture (async function(){var v=Turnleaf.viewer;var armed=v.fullscreenArmed === true;"
         "document.dispatchEvent(new PointerEvent('pointerdown',{bubbles:true}));" +
             WaitFor("!!document.fullscreenElement") +
             "var f=!!document.fullscreenElement;"
             "if (f) await document.exitFullscreen();return armed && f;})()"}}},
  };
  Check(rows);
}

}  // namespace
