// Times writing and reading a 200 MB project container against copying the same files with `cp`
// in the same run. Writing: TProjectSaver::Merge against `cp -r` of the source files. Reading:
// TProjectOpener::Open + Split into a fresh working folder against `cp -r` of the same files again.
// The two sides run alternately and the best of several runs counts, so the load of other programs on
// the machine weighs on both alike. Prints the ratio (ours / cp); the target is at most 1.5.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "model/ProjectOpener.h"
#include "model/ProjectSaver.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(const std::function<void()>& body) {
  const auto start = Clock::now();
  body();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Best times of `ours` and `theirs`, run alternately `runs` times, each after its own preparation.
std::pair<double, double> BestOfAlternating(int runs, const std::function<void()>& prepareOurs,
                                            const std::function<void()>& ours,
                                            const std::function<void()>& prepareTheirs,
                                            const std::function<void()>& theirs) {
  double best[2] = {1e9, 1e9};
  for (int i = 0; i < runs; ++i) {
    prepareOurs();
    best[0] = std::min(best[0], Seconds(ours));
    prepareTheirs();
    best[1] = std::min(best[1], Seconds(theirs));
  }
  return {best[0], best[1]};
}

std::string Stored(const fs::path& p) { return platform::FromNativePath(p, '\\'); }

void UseBase(const fs::path& base) {
  fs::create_directories(base);
  BaseFolder = platform::IncludeTrailingSeparator(Stored(base), '\\');
}

fs::path BookFiles() { return platform::ToNativePath(GetBookFilesFolder(GetWorkFolder(true))); }

void MakeWorkFolders() {
  for (const char* sub : {"res/downloads", "res/navbar", "res/navbtn", "res/other", "res/pages", "res/thumbnails",
                          "res/mobile", "res/sounds", "res/languages"})
    fs::create_directories(BookFiles() / sub);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const fs::path root = platform::MakeUniqueFolder(platform::SystemTempFolder(), "tl-bench-container-");
  const fs::path src = root / "src";
  fs::create_directories(src);

  // 10 pages, each with two 10 MB element files: 200 MB of page files.
  constexpr int kPages = 10;
  constexpr size_t kFileSize = 10u << 20;
  TMBook book;
  TMChapter* chapter = book.Chapters().Add();
  for (int p = 0; p < kPages; ++p) {
    TMPage* page = chapter->Pages().Add();
    for (int e = 0; e < 2; ++e) {
      char name[32];
      std::snprintf(name, sizeof name, "p%d_%d.flv", p, e);
      const fs::path file = src / name;
      bench::WriteNoise(file, kFileSize, static_cast<uint32_t>(p * 2 + e));
      auto video = std::make_unique<TMImg>(nullptr);
      video->Setsrc(Stored(file));
      page->elem().AddItem(std::move(video));
    }
  }
  TQBProject project;

  UseBase(root / "maker");
  MakeWorkFolders();
  const fs::path work = platform::ToNativePath(GetWorkFolder(true));
  project.SaveToFile(work / "proj.xml");
  book.SaveToFile(work / "book.xml");
  const fs::path container = root / "book.vq";

  const auto [write, cpWrite] = BestOfAlternating(
      runs, [&] { std::ofstream(container, std::ios::trunc); },
      [&] {
        UseBase(root / "maker");
        TProjectSaver saver;
        saver.SetTarget(Stored(container));
        saver.LoadSources(Stored(work / "proj.xml"), Stored(work / "book.xml"));
        saver.Merge();
      },
      [&] { fs::remove_all(root / "copy"); }, [&] { bench::RunCp(src, root / "copy"); });

  const auto [read, cpRead] = BestOfAlternating(
      runs,
      [&] {
        fs::remove_all(root / "player");
        UseBase(root / "player");
        MakeWorkFolders();
      },
      [&] {
        TProjectOpener opener;
        opener.Open(Stored(container));
        opener.Split();
      },
      [&] { fs::remove_all(root / "copy"); }, [&] { bench::RunCp(src, root / "copy"); });

  const double total = static_cast<double>(fs::file_size(container)) / (1 << 20);
  std::printf("container: %.0f MB, best of %d alternating runs\n", total, runs);
  std::printf("write  Merge %.3f s   cp -r %.3f s   ratio %.2f\n", write, cpWrite, write / cpWrite);
  std::printf("read   Split %.3f s   cp -r %.3f s   ratio %.2f\n", read, cpRead, read / cpRead);
  platform::DeleteTree(root);
  return write / cpWrite > 1.5 || read / cpRead > 1.5 ? 1 : 0;
}
