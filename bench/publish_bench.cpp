// Times the ZIP publishing run (mode 1: the whole output tree written, packed and removed again) of
// a 200-page book against `zip -r` of the same published tree in the same run. The two sides run
// alternately and the best of several runs counts. Prints the ratio (ours / zip); the target is at
// most 1.5, and the exit code is 1 when it is missed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/QBProjects.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "production/PublishedDataFiles.h"
#include "production/uPublishThread.h"
#include "publish_support.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kPages = 200;

double Seconds(const std::function<void()>& body) {
  const auto start = Clock::now();
  body();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Incompressible bytes, as page images are.
void WriteNoise(const fs::path& file, size_t size, uint32_t seed) {
  fs::create_directories(file.parent_path());
  std::vector<char> bytes(size);
  uint32_t x = 2463534242u ^ (seed * 2654435761u);
  for (char& c : bytes) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = static_cast<char>(x);
  }
  std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

std::string Stored(const fs::path& p) { return platform::FromNativePath(p, '\\'); }

// A working book of kPages pages: a 150 KB page image, a thumbnail, two mobile images and a text each.
void BuildWorkingBook(const fs::path& home, TMBook& book, TQBProject& project) {
  const fs::path res = home / "res", work = home / "Temp", files = work / "files";
  fs::copy_file(res / "files/book.swf", files / "book.swf");
  fs::copy_file(res / "files/framework.swf", files / "framework.swf");
  fs::copy_file(res / "files/index.html", work / "index.html");
  fs::copy(res / "files/js", files / "js", fs::copy_options::recursive);
  fs::copy(res / "languages", files / "res/languages", fs::copy_options::recursive);
  fs::copy(res / "flags", files / "res/flags", fs::copy_options::recursive);
  for (const char* name : {"loading.swf", "input.png"}) fs::copy_file(res / "other" / name, files / "res/other" / name);
  WriteText(files / "res/other/toolbar.swf", "toolbar layout");
  WriteText(files / "res/other/search.txt", "search\r\n");

  book.title = "Bench";
  TMChapter* chapter = book.Chapters().Add();
  for (int i = 0; i < kPages; ++i) {
    const std::string n = std::to_string(i), q = std::to_string(i + 1);
    TMPage* page = chapter->Pages().Add();
    auto image = std::make_unique<TMImg>(&page->elem());
    WriteNoise(files / "res/pages" / ("p" + n + ".jpg"), 150 * 1024, i);
    image->Setsrc(Stored(files / "res/pages" / ("p" + n + ".jpg")));
    page->elem().AddItem(std::move(image));
    WriteNoise(files / "res/thumbnails" / ("t" + n + ".png"), 10 * 1024, i + 1000);
    page->pagethumb = Stored(files / "res/thumbnails" / ("t" + n + ".png"));
    WriteNoise(files / "res/mobile" / ("m" + q + "_i1.jpg"), 60 * 1024, i + 2000);
    WriteNoise(files / "res/mobile" / ("m" + q + "_i2.jpg"), 60 * 1024, i + 3000);
    page->mobilefile1 = Stored(files / "res/mobile" / ("m" + q + "_i1.jpg"));
    page->mobilefile2 = Stored(files / "res/mobile" / ("m" + q + "_i2.jpg"));
    WriteText(files / "res/pages" / ("s" + n + ".txt"), "the text of page " + n);
    page->searchtxt = Stored(files / "res/pages" / ("s" + n + ".txt"));
  }
  std::ostringstream xml;
  book.SavePublishXML(xml);
  MergeMagazineXML(xml.str(), GetWorkFilesPath(true));
  project.settings().genmobile = true;
  project.settings().genthumbnail = true;
}

bool Publish(const TQBProject& project, const TMBook& book, const fs::path& folder, uint8_t mode) {
  platform::DeleteTree(folder / "magazine");
  TPublishThread thread({}, project, book, Stored(folder), "magazine", mode);
  return bench::RunPublish(thread);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path root = platform::MakeUniqueFolder(platform::SystemTempFolder(), "tl-publish-bench-");
  const fs::path home = root / "home";
  fs::create_directories(home / "Temp/files/res/other");
  bench::UseStagedHome(TL_STAGE_DIR, home);

  TMBook book;
  TQBProject project;
  BuildWorkingBook(home, book, project);

  // The tree zip packs: the same run as an HTML folder.
  fs::create_directories(root / "ref");
  fs::create_directories(root / "out");
  int code = 0;
  if (!Publish(project, book, root / "ref", 0)) code = 2;
  const std::string zipCommand = "cd '" + (root / "ref/magazine").string() + "' && zip -r -q '" +
                                 (root / "ref.zip").string() + "' index.html files";
  double best[2] = {1e9, 1e9};
  for (int i = 0; i < runs && code == 0; ++i) {
    bool ok = true;
    best[0] = std::min(best[0], Seconds([&] { ok = Publish(project, book, root / "out", 1); }));
    fs::remove(root / "ref.zip");
    int status = 0;
    best[1] = std::min(best[1], Seconds([&] { status = std::system(zipCommand.c_str()); }));
    if (!ok || status != 0) code = 2;
  }
  if (code == 0) {
    const double ratio = best[0] / best[1];
    std::printf("publish ZIP, %d pages: ours %.3f s, zip -r %.3f s, ratio %.2f (target <= 1.5)\n", kPages, best[0],
                best[1], ratio);
    if (ratio > 1.5) code = 1;
  }
  FinalizeAppLog();
  platform::DeleteTree(root);
  return code;
}
