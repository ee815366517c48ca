// Times the PDF import worker on a long document (300 pages or more) against Ghostscript run alone
// over the same pages in one process, in the same run. The document is the largest plain PDF of the
// repository's corpus repeated with qpdf until it has the pages asked for (the corpus has no long document).
//
// The import runs as the program runs it (the library's render services installed) and as the dialog
// starts it by default on this system: JPEG pages at quality 85, every option of the project on
// (outline, links, thumbnails, mobile images). Ghostscript alone renders the same pages with the import's
// own Ghostscript command line (resolution, quality, box, memory) into JPEG files, in one process.
//
// Reported per page: the import's wall time, our own CPU time (getrusage RUSAGE_SELF: every thread of
// this process, no child processes) and Ghostscript's CPU time (RUSAGE_CHILDREN over the import);
// Ghostscript alone's wall and CPU time. Targets, against Ghostscript alone: import wall time at most
// 0.3 x; total CPU (ours and the Ghostscript processes') at most 1.3 x; our own CPU at most 15 percent
// of Ghostscript alone's. The exit code is 1 when one is missed. Each run measures both sides in turn;
// with several runs each figure is the median of the runs, and each ratio the median of the ratios of
// the runs (both sides of a ratio from one run). The machine's load average is printed before every run:
// on a busy machine the absolute figures drift, the ratios much less.
//
// TL_BENCH_IMAGE_WORKERS=n sets the import's image workers (and so its Ghostscript processes at once)
// for experiments; by default the import chooses, as in the program.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "corpus_files.h"
#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/QBProjects.h"
#include "model/uPathGetter.h"
#include "pdf/render/VellixRenderServices.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "production/LoadProjectThread.h"
#include "production/PdfImportRoutines.h"
#include "production/uImportPDFThread.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kQuality = 85;
constexpr int kDpi = 200;  // the import's page images

using bench::CountPages;
using bench::Quote;

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

double Seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

// CPU seconds (user + system) of this process's threads and of its waited-for children.
struct CpuTimes {
  double self = 0, children = 0;
  double selfSystem = 0;  // the kernel's part of `self`
  static CpuTimes Now() {
    rusage self{}, children{};
    ::getrusage(RUSAGE_SELF, &self);
    ::getrusage(RUSAGE_CHILDREN, &children);
    return {Seconds(self.ru_utime) + Seconds(self.ru_stime), Seconds(children.ru_utime) + Seconds(children.ru_stime),
            Seconds(self.ru_stime)};
  }
  CpuTimes operator-(const CpuTimes& o) const {
    return {self - o.self, children - o.children, selfSystem - o.selfSystem};
  }
};

struct Measure {
  double wall = 0;
  CpuTimes cpu;
};

Measure GhostscriptAlone(const fs::path& pdf, int pages, const fs::path& folder) {
  fs::create_directories(folder);
  // The import's own command line, over every page in one process.
  const std::vector<std::string> argv =
      GhostscriptPagesArgv("gs", pdf.string(), "", 1, pages, kDpi, (folder / "page").string(), kQuality);
  const CpuTimes before = CpuTimes::Now();
  const auto started = Clock::now();
  const platform::ProcessResult result = platform::RunProcess(argv, std::chrono::hours(1));
  Measure m;
  m.wall = std::chrono::duration<double>(Clock::now() - started).count();
  m.cpu = CpuTimes::Now() - before;
  if (!result.started || result.exitCode != 0) {
    std::fprintf(stderr, "gs alone failed\n");
    std::exit(2);
  }
  platform::DeleteTree(folder);
  return m;
}

struct ImportMeasure : Measure {
  TPDFImportStats stats;
};

ImportMeasure Import(const fs::path& pdf, int pages) {
  CreateWorkBookFolders();
  TMBook book;
  TQBProject project;
  platform::MessageReceiver dialog([](int, intptr_t, intptr_t) -> intptr_t { return 0; });
  platform::MessageReceiver mainWindow([](int, intptr_t, intptr_t) -> intptr_t { return 0; });
  ImportMeasure m;
  TPDFImportResult result;
  {
    TPDFImportThread worker(mainWindow.Target(), dialog.Target(), "{BENCH}", book, project);
    if (!worker.OpenPdf(pdf.string())) {
      std::fprintf(stderr, "the document does not open\n");
      std::exit(2);
    }
    worker.SetFormat(1);
    worker.Quality = kQuality;
    if (const char* workers = std::getenv("TL_BENCH_IMAGE_WORKERS")) worker.ImageWorkers = std::atoi(workers);
    const CpuTimes before = CpuTimes::Now();
    const auto started = Clock::now();
    worker.Resume();
    platform::JoinProcessingMessages(worker);
    platform::ProcessMessages();
    m.wall = std::chrono::duration<double>(Clock::now() - started).count();
    m.cpu = CpuTimes::Now() - before;
    m.stats = worker.Stats();
    result = worker.Result();
  }
  platform::DeleteTree(platform::ToNativePath(GetWorkFolder(true)));
  if (result != TPDFImportResult::Done || m.stats.pagesAdded != pages) {
    std::fprintf(stderr, "the import did not finish (%d of %d pages)\n", m.stats.pagesAdded, pages);
    std::exit(2);
  }
  return m;
}

// One run: both sides and the load average before it.
struct RunFigures {
  std::string load;
  Measure alone;
  ImportMeasure import;
  double WallRatio() const { return import.wall / alone.wall; }
  double CpuRatio() const { return (import.cpu.self + import.cpu.children) / alone.cpu.children; }
  double OurShare() const { return import.cpu.self / alone.cpu.children; }
};

}  // namespace

int main(int argc, char** argv) {
  const int wanted = argc > 1 ? std::max(300, std::atoi(argv[1])) : 300;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
  const fs::path source = argc > 3 ? fs::path(argv[3]) : bench::LargestCorpusPdf(fs::path(TL_CORPUS_DIR), "pdf");
  const int sourcePages = source.empty() ? 0 : CountPages(source);
  if (sourcePages <= 0) {
    std::fprintf(stderr, "no readable PDF found (%s)\n", source.c_str());
    return 2;
  }

  const fs::path home = platform::MakeUniqueFolder(platform::SystemTempFolder(), "tl-bench-import-");
  ::setenv("TURNLEAF_HOME", home.c_str(), 1);
  InitializePathGetter();
  InitializeAppLog();
  InstallVellixRenderServices();
  fs::create_directories(home / "res" / "other");
  std::error_code ignored;
  fs::copy_file(fs::path(TL_STAGE_DIR) / "res" / "other" / "PageEditor.swf", home / "res" / "other" / "PageEditor.swf",
                ignored);

  // The document: whole copies of the source, then the first pages of one more.
  const fs::path pdf = home / "bench.pdf";
  std::string command = "qpdf --empty --pages";
  for (int pages = 0; pages < wanted;) {
    const int take = std::min(sourcePages, wanted - pages);
    command += " " + Quote(source) + " 1-" + std::to_string(take);
    pages += take;
  }
  command += " -- " + Quote(pdf) + " 2>/dev/null";
  if (std::system(command.c_str()) != 0 && !fs::exists(pdf)) {
    std::fprintf(stderr, "qpdf could not build the document\n");
    return 2;
  }

  // Each run measures both sides, one after the other, in turns (gs alone first in the first, third, ...
  // run, the import first in the others), so a change in the machine's load touches both alike.
  std::vector<RunFigures> figures;
  for (int run = 0; run < runs; ++run) {
    RunFigures f;
    f.load = LoadAverage();
    if (run % 2 == 0) {
      f.alone = GhostscriptAlone(pdf, wanted, home / "gs-alone");
      f.import = Import(pdf, wanted);
    } else {
      f.import = Import(pdf, wanted);
      f.alone = GhostscriptAlone(pdf, wanted, home / "gs-alone");
    }
    figures.push_back(f);
    if (runs > 1)
      std::printf(
          "  run %d (load %s): gs alone %.1f ms/page CPU, %.2f s; import %.2f s, ours %.1f + Ghostscript %.1f "
          "ms/page CPU (%d processes); wall %.2f x, CPU %.2f x, ours %.1f %%\n",
          run + 1, f.load.c_str(), 1000 * f.alone.cpu.children / wanted, f.alone.wall, f.import.wall,
          1000 * f.import.cpu.self / wanted, 1000 * f.import.cpu.children / wanted, f.import.stats.ghostscriptRuns,
          f.WallRatio(), f.CpuRatio(), 100 * f.OurShare());
    std::fflush(stdout);
  }
  const std::string loadAfter = LoadAverage();
  platform::DeleteTree(home);

  // With several runs every figure is the median of its runs; the ratios are the medians of each run's
  // own ratios, both sides of a ratio measured in the same run.
  auto median = [&figures](auto of) {
    std::vector<double> v;
    for (const RunFigures& f : figures) v.push_back(of(f));
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
  };
  const double n = wanted;
  auto ms = [n](double seconds) { return 1000 * seconds / n; };
  auto msOf = [n](std::chrono::nanoseconds d) { return 1000 * std::chrono::duration<double>(d).count() / n; };
  auto stat = [&](std::chrono::nanoseconds TPDFImportStats::*field) {
    return median([&](const RunFigures& f) { return msOf(f.import.stats.*field); });
  };
  const double wallRatio = median([](const RunFigures& f) { return f.WallRatio(); });
  const double cpuRatio = median([](const RunFigures& f) { return f.CpuRatio(); });
  const double cpuShare = median([](const RunFigures& f) { return f.OurShare(); });
  std::printf("%s x %d pages -> %d pages; %u cores; %d image workers, %.0f Ghostscript processes%s\n",
              source.filename().c_str(), sourcePages, wanted, std::thread::hardware_concurrency(),
              figures.front().import.stats.imageWorkers,
              median([](const RunFigures& f) { return double(f.import.stats.ghostscriptRuns); }),
              runs > 1 ? " (median)" : "");
  std::printf("  load average %s before, %s after\n", figures.front().load.c_str(), loadAfter.c_str());
  if (runs > 1) std::printf("  medians of %d runs:\n", runs);
  std::printf("  gs alone, one process: wall %.1f ms/page (%.2f s), CPU %.1f ms/page\n",
              median([&](const RunFigures& f) { return ms(f.alone.wall); }),
              median([](const RunFigures& f) { return f.alone.wall; }),
              median([&](const RunFigures& f) { return ms(f.alone.cpu.children); }));
  std::printf(
      "  import: wall %.1f ms/page (%.2f s); our CPU %.1f ms/page (%.1f in the kernel); Ghostscript CPU %.1f ms/page\n",
      median([&](const RunFigures& f) { return ms(f.import.wall); }),
      median([](const RunFigures& f) { return f.import.wall; }),
      median([&](const RunFigures& f) { return ms(f.import.cpu.self); }),
      median([&](const RunFigures& f) { return ms(f.import.cpu.selfSystem); }),
      median([&](const RunFigures& f) { return ms(f.import.cpu.children); }));
  std::printf("  import wall / gs alone wall = %.2f (target <= 0.30)\n", wallRatio);
  std::printf("  import CPU (ours + Ghostscript) / gs alone CPU = %.2f (target <= 1.30)\n", cpuRatio);
  std::printf("  our CPU / gs alone CPU = %.1f %% (target <= 15 %%)\n", 100 * cpuShare);
  std::printf("  import wall ms/page by step: outline %.1f, texts %.1f, downloads %.1f, images %.1f\n",
              stat(&TPDFImportStats::outlineStep), stat(&TPDFImportStats::textStep), stat(&TPDFImportStats::splitStep),
              stat(&TPDFImportStats::imageStep));
  const double rest = median([&](const RunFigures& f) {
    const TPDFImportStats& st = f.import.stats;
    const auto steps = st.outlineCpu + st.textCpu + st.swfCpu + st.splitCpu + st.imageCpu;
    return ms(f.import.cpu.self) - msOf(steps) - msOf(st.workersCpu);
  });
  std::printf(
      "  our CPU ms/page by part: outline %.1f, texts %.1f, downloads %.1f, pages added %.1f (import thread); "
      "pictures %.1f, watching Ghostscript %.1f (image workers); the rest %.1f\n",
      stat(&TPDFImportStats::outlineCpu), stat(&TPDFImportStats::textCpu), stat(&TPDFImportStats::splitCpu),
      stat(&TPDFImportStats::imageCpu), stat(&TPDFImportStats::picturesCpu),
      median([&](const RunFigures& f) { return msOf(f.import.stats.workersCpu - f.import.stats.picturesCpu); }), rest);
  return wallRatio <= 0.3 && cpuRatio <= 1.3 && cpuShare <= 0.15 ? 0 : 1;
}
