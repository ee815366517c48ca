// Times the PDF import worker on a 100-page document and sets the CPU time our own process spends
// (outline, texts, one-page downloads, thumbnails, mobile images, the book pages and their links,
// every thread counted) against the CPU time the Ghostscript processes spend rendering the page
// images. Both come from getrusage: the process itself without its children, and its waited-for
// children. Wall-clock times are shown beside them; Ghostscript runs overlap our own work, so the
// wall clock cannot tell the two apart. The document is the largest PDF of the shared corpus
// repeated with qpdf until it has the pages asked for. Target: our CPU time at most 25 percent of
// Ghostscript's; the exit code is 1 when it is above.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/QBProjects.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "production/LoadProjectThread.h"
#include "production/uImportPDFThread.h"

namespace fs = std::filesystem;

namespace {

fs::path LargestCorpusPdf(const fs::path& corpus) {
  fs::path best;
  uintmax_t bestSize = 0;
  for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".pdf") continue;
    // Only plain documents: encrypted and damaged samples are not what a speed test should read.
    const std::string folder = entry.path().parent_path().filename().string();
    if (folder != "pdf") continue;
    if (entry.file_size() > bestSize) {
      bestSize = entry.file_size();
      best = entry.path();
    }
  }
  return best;
}

std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

int CountPages(const fs::path& pdf) {
  const std::string command = "qpdf --show-npages " + Quote(pdf);
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return 0;
  int pages = 0;
  if (std::fscanf(pipe, "%d", &pages) != 1) pages = 0;
  ::pclose(pipe);
  return pages;
}

double Seconds(std::chrono::nanoseconds d) { return std::chrono::duration<double>(d).count(); }

// User plus system CPU seconds of this process (all its threads) or of its waited-for children.
double CpuSeconds(int who) {
  struct rusage usage {};
  ::getrusage(who, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  const int wanted = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
  const fs::path source = argc > 2 ? fs::path(argv[2]) : LargestCorpusPdf(fs::path(TL_SHARED_DIR) / "corpus");
  const int sourcePages = source.empty() ? 0 : CountPages(source);
  if (sourcePages <= 0) {
    std::fprintf(stderr, "no readable PDF found (%s)\n", source.c_str());
    return 2;
  }

  const fs::path home = platform::MakeUniqueFolder(platform::SystemTempFolder(), "tl-bench-import-");
  ::setenv("TURNLEAF_HOME", home.c_str(), 1);
  InitializePathGetter();
  InitializeAppLog();
  CreateWorkBookFolders();
  fs::create_directories(home / "res" / "other");
  std::error_code ignored;
  fs::copy_file(fs::path(TL_STAGE_DIR) / "res" / "other" / "PageEditor.swf", home / "res" / "other" / "PageEditor.swf",
                ignored);

  // The document: whole copies of the source, then the first pages of one more.
  const fs::path pdf = home / "bench.pdf";
  std::string command = "qpdf --empty --pages";
  int pages = 0;
  while (pages < wanted) {
    const int take = std::min(sourcePages, wanted - pages);
    command += " " + Quote(source) + " 1-" + std::to_string(take);
    pages += take;
  }
  command += " -- " + Quote(pdf) + " 2>/dev/null";
  if (std::system(command.c_str()) != 0 && !fs::exists(pdf)) {
    std::fprintf(stderr, "qpdf could not build the document\n");
    return 2;
  }

  TMBook book;
  TQBProject project;
  platform::MessageReceiver dialog([](int, intptr_t, intptr_t) -> intptr_t { return 0; });
  platform::MessageReceiver mainWindow([](int, intptr_t, intptr_t) -> intptr_t { return 0; });
  TPDFImportStats stats;
  TPDFImportResult result;
  // qpdf above was a child too: only what the import adds counts.
  const double ownBefore = CpuSeconds(RUSAGE_SELF), childrenBefore = CpuSeconds(RUSAGE_CHILDREN);
  {
    TPDFImportThread worker(mainWindow.Target(), dialog.Target(), "{BENCH}", book, project);
    if (!worker.OpenPdf(pdf.string())) {
      std::fprintf(stderr, "the document does not open\n");
      return 2;
    }
    worker.SetFormat(1);
    worker.Resume();
    platform::JoinProcessingMessages(worker);
    platform::ProcessMessages();
    stats = worker.Stats();
    result = worker.Result();
  }
  const double ownCpu = CpuSeconds(RUSAGE_SELF) - ownBefore;
  const double gsCpu = CpuSeconds(RUSAGE_CHILDREN) - childrenBefore;
  platform::DeleteTree(home);
  if (result != TPDFImportResult::Done || stats.pagesAdded != wanted) {
    std::fprintf(stderr, "the import did not finish (%d of %d pages)\n", stats.pagesAdded, wanted);
    return 2;
  }

  const double total = Seconds(stats.total), gs = Seconds(stats.ghostscript);
  const double share = gsCpu > 0 ? ownCpu / gsCpu : 1e9;
  std::printf("%s x %d pages -> %d pages\n", source.filename().c_str(), sourcePages, wanted);
  std::printf("  CPU: ours %.1f ms/page, Ghostscript %.1f ms/page; share %.0f %% (target <= 25 %%)\n",
              1000 * ownCpu / wanted, 1000 * gsCpu / wanted, 100 * share);
  std::printf("  wall clock: whole import %.2f s, inside Ghostscript runs %.1f ms/page\n", total, 1000 * gs / wanted);
  auto perPage = [&](std::chrono::nanoseconds d) { return 1000 * Seconds(d) / wanted; };
  std::printf("  ms/page by step: outline %.1f, texts %.1f, downloads %.1f, images without Ghostscript %.1f\n",
              perPage(stats.outlineStep), perPage(stats.textStep), perPage(stats.splitStep),
              perPage(stats.imageStep - stats.ghostscript));
  return share <= 0.25 ? 0 : 1;
}
