// Times the rebuild of a working book of 352 pages (reader languages, layout with toolbar skin and
// background, the book XML at the tail of mag.swf and the search text) against `cp -r` of the same
// working book, run alternately; the best of several runs counts. Prints both times and the ratio.
// Target: the rebuild takes at most 250 ms of our own time; the exit code is 1 when it takes longer.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "model/GDIUtils.h"
#include "model/MBook.h"
#include "model/QBProjects.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/graphics/bitmap.h"
#include "platform/paths.h"
#include "ui/logic/BookSettings.h"
#include "ui/logic/WorkingBook.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kPages = 352;

// Measured on the steady clock, so a change of the system time during a run cannot distort the
// result.
double Seconds(const std::function<void()>& body) {
  const auto start = Clock::now();
  body();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Whole lines are added until the text holds at least 2000 bytes: page 1 has lines of 38 bytes and
// ends at 53 lines or 2014 bytes, page 352 has lines of 40 bytes and stops at exactly 50.
void WriteText(const fs::path& file, int page) {
  std::string text;
  while (text.size() < 2000) text += "Page " + std::to_string(page) + " says something worth finding.\r\n";
  std::ofstream(file, std::ios::binary) << text;
}

}  // namespace

int main(int argc, char** argv) {
  // An argument that is not a number gives 0 from atoi and is raised to 1, so at least one run
  // fills both entries of best.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path root = platform::MakeUniqueFolder(fs::temp_directory_path(), "tl-bench-book-");
  const fs::path program = root / "program";
  fs::create_directories(program);
  fs::copy(fs::path(TL_STAGE_DIR) / "res", program / "res", fs::copy_options::recursive);
  BaseFolder = platform::IncludeTrailingSeparator(platform::FromNativePath(program, '\\'), '\\');
  const fs::path book = platform::ToNativePath(GetWorkFilesPath(true));
  // The folders must exist before the loop below: an ofstream does not create them, and WriteText
  // would write nothing without reporting it.
  for (const char* sub : {"res/pages", "res/thumbnails", "res/other", "res/languages", "res/flags", "res/navbar",
                          "res/navbtn", "res/downloads", "res/mobile", "res/sounds"})
    fs::create_directories(book / sub);

  TMBook model;
  TMChapter& chapter = InitNewBook(model);
  std::vector<TTocEntry> outline;
  for (int n = 1; n <= kPages; ++n) {
    const std::string name = "page" + std::to_string(n);
    // Pictures and thumbnails together come to 352 * (150 + 8) KiB, about 54 MiB, which is the
    // bulk of what cp has to copy. The offset of 10000 keeps the last argument different for a
    // page and its thumbnail.
    bench::WriteNoise(book / "res/pages" / (name + ".jpg"), 150 * 1024, n);
    bench::WriteNoise(book / "res/thumbnails" / ("thumb_" + std::to_string(n) + ".png"), 8 * 1024, n + 10000);
    WriteText(book / "res/pages" / (name + ".txt"), n);
    TMPage& page = *chapter.Pages().Add();
    auto image = std::make_unique<TMImg>(&page.elem());
    // The model names its files relative to the book folder and with backslashes, while the same
    // files were written above through native paths.
    image->Setsrc("res\\pages\\" + name + ".jpg");
    image->width = 600;
    image->height = 800;
    page.elem().AddItem(std::move(image));
    page.pagethumb = "res\\thumbnails\\thumb_" + std::to_string(n) + ".png";
    page.searchtxt = "res\\pages\\" + name + ".txt";
    // Every eighth page starts a chapter with one section on the page after it: page 9 gives
    // "Chapter 2" with its section on page 10. The last is "Chapter 44" on page 345, so n + 1
    // stays within the book.
    if (n % 8 == 1) outline.push_back({n, "Chapter " + std::to_string(n / 8 + 1), {{n + 1, "Section", {}}}});
  }

  std::unique_ptr<TQBProject> project;
  CreateNewProject(project);
  project->navbtn().name = "flat";
  project->navbar().name = "flat";
  project->navbar().topfile = "top.jpg";
  project->navbar().bottomfile = "bottom.jpg";
  project->title().value = "A book of many pages";
  const fs::path background = root / "paper.jpg";
  SaveGPImage(platform::Bitmap(1600, 1200, platform::PixelFormat::Bgr24), platform::FromNativePath(background));
  project->background().usefile = true;
  project->background().filename = platform::FromNativePath(background);

  // Answers with a copy of the prepared entries, so reading the outline costs the rebuild no
  // parsing. It holds only a pointer; the vector has to outlive it.
  struct Outline : TOutlineSource {
    const std::vector<TTocEntry>* entries;
    bool ReadOutline(std::vector<TTocEntry>& Entries) const override {
      Entries = *entries;
      return true;
    }
  } source;
  source.entries = &outline;
  TRebuildState state;
  state.Languages = {{"en", true}};
  state.Outline = &source;

  if (std::getenv("TL_BENCH_STEPS")) {
    for (int i = 0; i < 3; ++i)
      std::printf("languages %.1f ms, layout %.1f ms, merge %.1f ms\n",
                  Seconds([&] { PrepareBookLanguages(model, state); }) * 1000,
                  Seconds([&] { ApplyLayout(model, *project, state); }) * 1000,
                  Seconds([&] { MergeWorkingBook(model); }) * 1000);
  }
  const fs::path copy = root / "copy";
  // Index 0 is the rebuild, index 1 is cp. The start value of 1e9 seconds lies far above a real
  // time, so the first run replaces it.
  double best[2] = {1e9, 1e9};
  for (int i = 0; i < runs; ++i) {
    // The three steps are timed as one. Model, project and state are the same objects in each run,
    // so a later run starts from what the earlier ones left in them.
    best[0] = std::min(best[0], Seconds([&] {
                         PrepareBookLanguages(model, state);
                         ApplyLayout(model, *project, state);
                         MergeWorkingBook(model);
                       }));
    // Done outside the timed part, so that deleting does not count against cp. The target must be
    // gone, because cp -r into an existing folder would put the book one level deeper.
    platform::DeleteTree(copy);
    best[1] = std::min(best[1], Seconds([&] { bench::RunCp(book, copy); }));
  }
  platform::DeleteTree(root);

  // Only our own time decides, and exactly 250 ms still passes. The ratio is information: 200 ms
  // against 100 ms for cp prints 2.00 and is ok.
  const bool ok = best[0] <= 0.25;
  std::printf(
      "rebuild of a %d-page working book: ours %.1f ms, cp -r %.1f ms, ratio %.2f "
      "(target: ours <= 250 ms) %s\n",
      kPages, best[0] * 1000, best[1] * 1000, best[0] / best[1], ok ? "ok" : "MISSED");
  return ok ? 0 : 1;
}
