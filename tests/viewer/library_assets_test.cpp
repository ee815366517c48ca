// The libraries the author picks from (clipart, effects, preloaders, moving backgrounds) hold real
// pictures: each palette entry's file is an SVG that xmllint parses and rsvg-convert draws, and those
// that move change their pixels over time in Chromium. A book with a clipart, an effect, a moving
// background and a preloader, made as the authoring window makes it and published, shows them all in
// the reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "file_book.h"
#include "model/LibraryFiles.h"
#include "model/MBook.h"
#include "model/uPathGetter.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "production/uPublishThread.h"
#include "reader_book_home.h"
#include "test_env.h"
#include "ui/logic/ElementPalette.h"
#include "ui/logic/WorkingBook.h"

namespace fs = std::filesystem;

namespace {

std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// The preview pictures of a library folder (the palettes' cells), thumbnails of pictures left out.
std::vector<fs::path> Previews(const fs::path& folder) {
  std::vector<fs::path> out;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.path().extension() == ".jpg" && !entry.path().stem().string().ends_with("_thumb"))
      out.push_back(entry.path());
  std::sort(out.begin(), out.end());
  return out;
}

// The share of the picture's pixels that are not transparent, as rsvg-convert draws it.
double CoveredShare(const fs::path& svg, const fs::path& work) {
  const fs::path png = work / (svg.stem().string() + ".png");
  std::string out;
  EXPECT_EQ(0, testenv::RunCommand("rsvg-convert -w 200 -o " + Quoted(png) + " " + Quoted(svg) + " 2>&1", &out))
      << svg << out;
  out.clear();
  testenv::RunCommand("convert " + Quoted(png) + " -alpha extract -format '%[fx:mean]' info: 2>&1", &out);
  const std::optional<double> share = platform::TryTextToFloat(platform::Trim(out));
  EXPECT_TRUE(share.has_value()) << svg << ": " << out;
  return share.value_or(0);
}

}  // namespace

TEST(LibraryAssets, EveryPaletteEntryIsARealPictureOrAnimation) {
  for (const char* tool : {"xmllint", "rsvg-convert", "convert", "chromium"})
    ASSERT_TRUE(testenv::HaveTool(tool)) << tool << " is missing: scripts/setup installs it";
  const fs::path res = testenv::StageDir() / "res";
  testenv::TempDir work;
  std::vector<fs::path> still, moving;
  for (const fs::path& preview : Previews(res / "elements"))
    still.push_back(fs::path(preview).replace_extension(".svg"));
  for (const char* folder : {"effect", "preloader", "background/dynamic"})
    for (const fs::path& preview : Previews(res / folder))
      moving.push_back(fs::path(preview).replace_extension(".svg"));
  ASSERT_GE(still.size(), 4u);
  ASSERT_GE(moving.size(), 5u);

  std::string arguments = " --still";
  for (const fs::path& file : still) arguments += " " + Quoted(file);
  arguments += " --moving";
  for (const fs::path& file : moving) arguments += " " + Quoted(file);
  std::vector<std::string> checks;
  for (const fs::path& file : still) {
    SCOPED_TRACE(file.string());
    std::string out;
    EXPECT_EQ(0, testenv::RunCommand("xmllint --noout --nonet " + Quoted(file) + " 2>&1", &out)) << out;
    EXPECT_GT(CoveredShare(file, work.path()), 0.1);
    checks.push_back("drawn:" + file.filename().string());
  }
  for (const fs::path& file : moving) {
    SCOPED_TRACE(file.string());
    std::string out;
    EXPECT_EQ(0, testenv::RunCommand("xmllint --noout --nonet " + Quoted(file) + " 2>&1", &out)) << out;
    // rsvg-convert draws the first moment of an animation; it must hold something.
    EXPECT_GT(CoveredShare(file, work.path()), 0.002);
    checks.push_back("drawn:" + file.filename().string());
    checks.push_back("moves:" + file.filename().string());
  }
  const auto d = viewertest::RunScriptDriver("asset_driver.py", arguments);
  viewertest::ExpectPassed(d, checks);
}

TEST(LibraryAssets, ClipartEffectBackgroundAndPreloaderShowInThePublishedBook) {
  ASSERT_TRUE(testenv::HaveTool("chromium")) << "scripts/setup installs Debian's chromium";
  const fs::path home = testenv::Home();
  viewertest::PrepareProgramHome(home);
  testenv::TempDir files, out;
  const fs::path page = files.path() / "page.jpg";
  ASSERT_EQ(0, testenv::RunCommand("convert -size 600x800 xc:white " + Quoted(page)));
  viewertest::FileBook book;
  viewertest::ImportFiles(home, {page}, book);
  ASSERT_EQ(book.error, "");

  // As a drop from the palettes adds them: the clipart at its stage size, the effect over the page.
  TMPage& first = *book.book.Chapters().GetItem(0)->Pages().GetItem(0);
  const std::vector<std::string> clipart = ClipartFiles(kDefaultClipartCategory);
  const std::vector<std::string> effects = EffectFiles();
  ASSERT_FALSE(clipart.empty());
  ASSERT_FALSE(effects.empty());
  auto add = [&](const std::string& file, bool effect) {
    int w = 0, h = 0;
    ASSERT_TRUE(GetElementFileSize(file, w, h)) << file;
    auto image = std::make_unique<TMImg>(&first.elem());
    image->left = effect ? 0 : 40;
    image->top = effect ? 0 : 60;
    image->width = effect ? book.book.pagewidth : w;
    image->height = effect ? book.book.pageheight : h;
    image->orgwd = w;
    image->orght = h;
    image->mouseenabled = !effect;
    image->Setsrc(ToWebPath(file));
    first.elem().AddItem(std::move(image));
  };
  add(PaletteElementOf(clipart[0]), false);
  add(PaletteElementOf(effects[0]), true);
  ASSERT_EQ(3, first.elem().Count());

  // The moving background and the preloader, as the Design tab sets them, built into the working book.
  book.project.background().usefile = true;
  book.project.background().filename = platform::FromNativePath(home / "res/background/dynamic/waves.svg", '\\');
  book.project.preloader().filename = "tunnel.swf";
  TRebuildState state;
  state.Languages = {{"en", true}};
  ApplyLayout(book.book, book.project, state);
  ASSERT_TRUE(fs::exists(home / "Temp/files/res/other/preloader.svg"));

  ASSERT_TRUE(viewertest::PublishFileBook(book, out.path(), "magazine", pmHTML)) << book.error;
  const fs::path published = out.path() / "magazine";
  EXPECT_TRUE(fs::exists(published / "files/res/pages/page_0000_elem_1.svg"));
  EXPECT_TRUE(fs::exists(published / "files/res/pages/page_0000_elem_2.svg"));
  EXPECT_TRUE(fs::exists(published / "files/res/other/background.svg"));
  EXPECT_FALSE(fs::exists(published / "files/ruffle")) << "pictures need no Flash player";

  const auto d = viewertest::RunScriptDriver("asset_driver.py",
                                             " --page " + Quoted(published / "index.html") +
                                                 " --elements-page 1 --still-src _elem_1.svg --moving-src _elem_2.svg"
                                                 " --background-moves --preloader");
  viewertest::ExpectPassed(d,
                           {"opens", "still_drawn", "moving_drawn", "moving_moves", "background_moves", "preloader"});
}
