// Times the web reader from opening index.html to the first painted spread, for a book of 350
// pages against one of 10 pages in the same run (headless Chromium, driven by
// tests/viewer/viewer_driver.py), and counts the page pictures the reader asked for after opening.
// Targets: the large book within 1.5 times the small one, at most 6 pictures; the exit code is 1
// when one is missed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "bench_support.h"
#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/QBProjects.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/image_file.h"
#include "platform/paths.h"
#include "production/PublishedDataFiles.h"
#include "production/uPublishThread.h"
#include "publish_support.h"

namespace fs = std::filesystem;

namespace {

std::string Stored(const fs::path& p) { return platform::FromNativePath(p, '\\'); }

// A working book of `pages` pages (a 600 x 800 JPEG picture, a thumbnail, a text each), published
// as an HTML folder under `out`.
bool PublishBook(const fs::path& home, int pages, const fs::path& out) {
  const fs::path res = home / "res", work = home / "Temp", files = work / "files";
  platform::DeleteTree(work);
  fs::create_directories(files / "res/other");
  fs::copy_file(res / "files/book.swf", files / "book.swf");
  fs::copy_file(res / "files/framework.swf", files / "framework.swf");
  fs::copy_file(res / "files/index.html", work / "index.html");
  fs::copy(res / "languages", files / "res/languages", fs::copy_options::recursive);
  fs::copy(res / "flags", files / "res/flags", fs::copy_options::recursive);
  fs::copy_file(res / "layout/layout1/toolbar.swf", files / "res/other/toolbar.swf");

  TMBook book;
  TQBProject project;
  book.title = "Bench";
  book.lang = "en";
  book.pagewidth = 600;
  book.pageheight = 800;
  TMChapter* chapter = book.Chapters().Add();
  fs::create_directories(files / "res/pages");
  fs::create_directories(files / "res/thumbnails");
  for (int i = 0; i < pages; ++i) {
    const std::string n = std::to_string(i);
    platform::Bitmap picture(600, 800, platform::PixelFormat::Bgr24);
    picture.Fill(0xFF000000u | ((i * 2654435761u) & 0xFFFFFFu));
    platform::SaveImageFile(picture, files / "res/pages" / ("p" + n + ".jpg"), platform::ImageFormat::Jpeg);
    platform::Bitmap thumb(60, 80, platform::PixelFormat::Bgr24);
    platform::SaveImageFile(thumb, files / "res/thumbnails" / ("t" + n + ".png"), platform::ImageFormat::Png);
    TMPage* page = chapter->Pages().Add();
    auto image = std::make_unique<TMImg>(&page->elem());
    image->width = 600;
    image->height = 800;
    image->Setsrc(Stored(files / "res/pages" / ("p" + n + ".jpg")));
    page->elem().AddItem(std::move(image));
    page->pagethumb = Stored(files / "res/thumbnails" / ("t" + n + ".png"));
    fs::path text = files / "res/pages" / ("s" + n + ".txt");
    platform::WriteFileBytes(text, "the text of page " + n + " with a few more words to search for");
    page->searchtxt = Stored(text);
  }
  std::ostringstream xml;
  book.SavePublishXML(xml);
  MergeMagazineXML(xml.str(), GetWorkFilesPath(true));
  BuildSearchText(book);
  TPublishThread thread({}, project, book, Stored(out), "book" + std::to_string(pages), pmHTML);
  return bench::RunPublish(thread);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path root = platform::MakeUniqueFolder(platform::SystemTempFolder(), "tl-viewer-bench-");
  const fs::path home = root / "home", out = root / "out";
  fs::create_directories(out);
  bench::UseStagedHome(TL_STAGE_DIR, home);

  int code = 0;
  if (!PublishBook(home, 10, out) || !PublishBook(home, 350, out)) code = 2;
  std::string lines;
  if (code == 0) {
    const std::string command = "python3 '" + std::string(TL_SOURCE_DIR) + "/tests/viewer/viewer_driver.py' --runs " +
                                std::to_string(runs) + " --bench '" + (out / "book10").string() + "' '" +
                                (out / "book350").string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) lines += buffer;
    if (!pipe || ::pclose(pipe) != 0) code = 2;
  }
  int pages[2] = {0, 0}, pictures[2] = {0, 0};
  double ms[2] = {0, 0};
  std::istringstream in(lines);
  int k = 0;
  for (std::string line; std::getline(in, line) && k < 2;)
    if (std::sscanf(line.c_str(), "BENCH pages=%d ms=%lf pictures=%d", &pages[k], &ms[k], &pictures[k]) == 3) ++k;
  if (code == 0 && k == 2 && ms[0] > 0) {
    const double ratio = ms[1] / ms[0];
    std::printf("first spread painted: %d pages %.1f ms, %d pages %.1f ms, ratio %.2f (target <= 1.5)\n", pages[0],
                ms[0], pages[1], ms[1], ratio);
    std::printf("page pictures loaded after opening: %d and %d (target <= 6)\n", pictures[0], pictures[1]);
    if (ratio > 1.5 || pictures[0] > 6 || pictures[1] > 6) code = 1;
  } else if (code == 0) {
    std::fprintf(stderr, "the driver gave no timings:\n%s", lines.c_str());
    code = 2;
  }
  FinalizeAppLog();
  if (std::getenv("TL_BENCH_KEEP"))
    std::printf("books kept in %s\n", out.c_str());
  else
    platform::DeleteTree(root);
  return code;
}
