// Renders every page of the largest PDF of the corpus at 150 dpi to PNG files with our renderer
// (through the document facade, as the import's fallback does) and times that against `mutool draw`
// and `pdftoppm` doing the same, run alternately in the same run. Prints the median of several runs,
// pages per second and the ratios. Targets: faster than pdftoppm, at most twice mutool's time; the
// exit code is 1 when one is missed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "corpus_files.h"
#include "median_time.h"
#include "pdf/core/facade/TVellix.h"
#include "pdf/render/VellixRenderServices.h"
#include "platform/files.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDpi = 150;

bool Run(const std::vector<std::string>& argv) {
  const platform::ProcessResult result = platform::RunProcess(argv, std::chrono::minutes(10));
  return result.started && !result.timedOut && result.exitCode == 0;
}

// A fresh, empty folder for one run's pictures, so no side pays for replacing files.
fs::path Fresh(const fs::path& folder) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const fs::path corpus = fs::path(TL_CORPUS_DIR);
  const fs::path file = bench::LargestCorpusPdf(corpus);
  if (file.empty()) {
    std::fprintf(stderr, "no PDF under %s\n", corpus.c_str());
    return 2;
  }
  InstallVellixRenderServices();
  const fs::path work = fs::temp_directory_path() / ("tl_page_render_bench_" + std::to_string(::getpid()));

  int pages = 0, failed = 0, noted = 0;
  std::vector<double> ours, mutool, pdftoppm;
  for (int run = 0; run < runs; ++run) {
    const fs::path oursDir = Fresh(work / "ours");
    ours.push_back(bench::MedianSeconds(1, [&] {
      TVellix facade;
      if (facade.OpenDocumentFile(file.string()) != 1) std::exit(2);
      pages = facade.CountPages();
      failed = noted = 0;
      for (int page = 1; page <= pages; ++page) {
        const fs::path png = oursDir / ("p" + std::to_string(page) + ".png");
        if (facade.RasterizePageToFile(kDpi, page, 5, png.string()) != 1)
          ++failed;
        else if (!facade.RenderNote().empty())
          ++noted;
      }
    }));
    const fs::path mutoolDir = Fresh(work / "mutool");
    mutool.push_back(bench::MedianSeconds(1, [&] {
      if (!Run({"mutool", "draw", "-q", "-r", std::to_string(kDpi), "-o", (mutoolDir / "p%d.png").string(),
                file.string()}))
        std::fprintf(stderr, "mutool draw failed\n");
    }));
    const fs::path popplerDir = Fresh(work / "pdftoppm");
    pdftoppm.push_back(bench::MedianSeconds(1, [&] {
      if (!Run({"pdftoppm", "-r", std::to_string(kDpi), "-png", file.string(), (popplerDir / "p").string()}))
        std::fprintf(stderr, "pdftoppm failed\n");
    }));
  }
  fs::remove_all(work);

  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const double o = median(ours), m = median(mutool), p = median(pdftoppm);
  std::printf("%s: %d pages at %d dpi to PNG, median of %d runs (%d pages failed, %d drawn with a note)\n",
              file.filename().c_str(), pages, kDpi, runs, failed, noted);
  std::printf("  ours      %7.3f s  %6.2f pages/s\n", o, pages / o);
  std::printf("  mutool    %7.3f s  %6.2f pages/s   ratio ours/mutool   %.2f (target at most 2)\n", m, pages / m,
              o / m);
  std::printf("  pdftoppm  %7.3f s  %6.2f pages/s   ratio ours/pdftoppm %.2f (target below 1)\n", p, pages / p, o / p);
  return o <= 2 * m && o < p && failed == 0 ? 0 : 1;
}
