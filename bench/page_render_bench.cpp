// Renders documents into PNG files with our renderer (page_render_probe: through the document facade,
// as the import's fallback does, one thread) and with `mutool draw`, the two sides taking turns, at
// 150 dpi and at 18 dpi (thumbnails). Each side is a process of its own started by rusage_launcher, so
// that its CPU time (user and system) and its peak memory (largest resident set) are its own.
//
// The documents:
// - every corpus PDF's pages in one document (each file copied whole, nothing shared between files;
//   files that mutool cannot draw are left out and named);
// - the kinds of page that cost most in real books, each a one-page document: a full-page Group 4
//   (CCITT) image mask of 9258 x 12259 scan pixels, a JBIG2 one of 8992 x 10384, and a 1366 x 2048 JPEG
//   in an ICCBased colour space with a soft mask;
// - a Letter page filled by a 600 dpi one-bit image mask (Flate-coded), drawn at 300 dpi, for memory;
// - a page with a 2 x 2 Indexed picture under a 34862 x 4332 soft mask, at 72 and 24 dpi: CPU at most
//   3 x mutool's and peak memory at most 2 x (held to the exit code).
//
// Each figure is the median of the runs (default 3); a ratio is ours over mutool's. Targets, on the
// corpus document: CPU at most 1.0 x mutool's at 150 dpi and 1.5 x at 18 dpi, peak memory at most 2 x
// at both; on the scan page, peak memory at most 2 x. The exit code is 1 when one is missed or a page
// fails. The costly kinds are reported against the same figures without holding the exit code (Debian's
// mutool draws without colour management, so the photograph costs it less).
//
//   bench_page_render [runs] [dpi]   (with a resolution, only our side runs, once per document)
//
// TL_BENCH_ONLY=<text> runs only the documents whose name holds the text. TL_BENCH_SMOOTH=1 has our side smooth
// pictures as the import asks; TL_BENCH_KEEP names a folder that keeps the documents (for a profiler: page_render_probe
// <file> <dpi> <folder>).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "corpus_files.h"
#include "launched_usage.h"
#include "page_render_fixtures.h"

namespace fs = std::filesystem;

namespace {

struct Document {
  std::string name;
  fs::path pdf;
  int pages = 0;
  std::vector<int> dpis;
  // Held to the targets (the exit code), or reported only.
  bool cpuTarget = false;
  bool memoryTarget = false;
  // The CPU target's ratio when the document has one of its own (0: 1.0 at 150 dpi, 1.5 below).
  double cpuLimit = 0;
};

struct Side {
  std::vector<double> cpu;   // seconds a run
  std::vector<double> peak;  // MB a run
  bool ok = true;
};

using bench::Fresh;
using bench::Median;

double Load() {
  double load[1] = {0};
  return ::getloadavg(load, 1) == 1 ? load[0] : -1;
}

bench::LaunchedUsage Ours(const Document& d, int dpi, const fs::path& folder) {
  const fs::path probe = fs::read_symlink("/proc/self/exe").parent_path() / "page_render_probe";
  std::vector<std::string> command = {probe.string(), d.pdf.string(), std::to_string(dpi), folder.string()};
  if (const char* smooth = std::getenv("TL_BENCH_SMOOTH"); smooth && *smooth && *smooth != '0')
    command.push_back("smooth");
  return bench::Launched(command);
}

bench::LaunchedUsage Mutool(const Document& d, int dpi, const fs::path& folder) {
  return bench::Launched(
      {"mutool", "draw", "-q", "-r", std::to_string(dpi), "-o", (folder / "p%d.png").string(), d.pdf.string()});
}

int Noted(const fs::path& folder) {
  int noted = -1;
  std::ifstream(folder / "noted.txt") >> noted;
  return noted;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const fs::path corpus = fs::path(TL_CORPUS_DIR);
  const char* keep = std::getenv("TL_BENCH_KEEP");
  const fs::path work = fs::temp_directory_path() / ("tl_page_render_bench_" + std::to_string(::getpid()));
  const fs::path documents = keep ? fs::path(keep) : work;
  Fresh(work);
  fs::create_directories(documents);
  const double loadBefore = Load();

  std::vector<Document> list;
  std::vector<std::string> skipped;
  const fs::path book = documents / "corpus.pdf";
  if (!bench::WriteCorpusDocument(corpus, book, skipped)) {
    std::fprintf(stderr, "qpdf could not put the corpus together\n");
    return 2;
  }
  list.push_back({"corpus document", book, bench::CountPages(book), {150, 18}, true, true});
  const fs::path ccitt = documents / "ccitt-stencil.pdf", jbig2 = documents / "jbig2-stencil.pdf";
  const fs::path photo = documents / "profiled-photo.pdf", scan = documents / "scan-600dpi.pdf";
  const fs::path wideMask = documents / "wide-soft-mask.pdf";
  if (!bench::WriteScanMaskPage(ccitt, bench::StrokedTextScan(9258, 12259), "CCITT", work) ||
      !bench::WriteScanMaskPage(jbig2, bench::StrokedTextScan(8992, 10384), "JBIG2", work) ||
      !bench::WriteProfiledPhotoPage(photo) ||
      !bench::WriteScanMaskPage(scan, bench::DottedWordsScan(5100, 6600), "Flate", work) ||
      !bench::WriteWideSoftMaskPage(wideMask)) {
    std::fprintf(stderr, "the one-page documents could not be written\n");
    return 2;
  }
  list.push_back({"CCITT G4 stencil 9258 x 12259", ccitt, 1, {150, 18}, false, false});
  list.push_back({"JBIG2 stencil 8992 x 10384", jbig2, 1, {150, 18}, false, false});
  list.push_back({"JPEG 1366 x 2048, ICC, soft mask", photo, 1, {150, 18}, false, false});
  list.push_back({"600 dpi one-bit scan page", scan, 1, {300}, false, true});
  list.push_back({"2 x 2 picture, 34862 x 4332 soft mask", wideMask, 1, {72, 24}, true, true, 3});

  if (const char* only = std::getenv("TL_BENCH_ONLY"); only && *only)
    list.erase(std::remove_if(list.begin(), list.end(),
                              [only](const Document& d) { return d.name.find(only) == std::string::npos; }),
               list.end());
  if (list.empty()) return 2;
  std::printf("corpus document: %d pages; left out (mutool cannot draw them or qpdf cannot read them):",
              bench::CountPages(book));
  for (const std::string& file : skipped) std::printf(" %s", file.c_str());
  std::printf("\n");

  if (argc > 2) {
    // Only our side, once per document, at the resolution given (the scan page at its own).
    const int dpi = std::max(1, std::atoi(argv[2]));
    for (const Document& d : list) {
      const int at = d.dpis.size() == 1 ? d.dpis[0] : dpi;
      const bench::LaunchedUsage o = Ours(d, at, Fresh(work / "ours"));
      std::printf("%-34s %4d dpi  ours %9.2f ms CPU a page  peak %7.1f MB%s\n", d.name.c_str(), at,
                  1000 * o.cpu / std::max(1, d.pages), o.peakMb, o.exitCode == 0 ? "" : "  (a page failed)");
    }
    if (!keep) fs::remove_all(work);
    return 0;
  }

  bool met = true;
  std::printf("%-34s %4s %14s %14s %6s %9s %9s %6s  %s\n", "document", "dpi", "ours ms/page", "mutool ms/page", "CPU",
              "ours MB", "mutool MB", "memory", "(medians of runs; ratios ours / mutool)");
  for (const Document& d : list)
    for (int dpi : d.dpis) {
      Side ours, mutool;
      int noted = 0;
      for (int run = 0; run < runs; ++run) {
        // The sides take turns at going first.
        for (int turn = 0; turn < 2; ++turn) {
          const bool oursNow = (turn == 0) == (run % 2 == 0);
          const fs::path folder = Fresh(work / (oursNow ? "ours" : "mutool"));
          const bench::LaunchedUsage u = oursNow ? Ours(d, dpi, folder) : Mutool(d, dpi, folder);
          Side& side = oursNow ? ours : mutool;
          side.cpu.push_back(u.cpu);
          side.peak.push_back(u.peakMb);
          side.ok = side.ok && u.exitCode == 0;
          if (oursNow) noted = Noted(folder);
        }
      }
      const double pages = std::max(1, d.pages);
      const double cpuRatio = Median(ours.cpu) / std::max(Median(mutool.cpu), 1e-9);
      const double memoryRatio = Median(ours.peak) / std::max(Median(mutool.peak), 1e-9);
      const double cpuTarget = d.cpuLimit > 0 ? d.cpuLimit : dpi >= 150 ? 1.0 : 1.5;
      const bool cpuMet = cpuRatio <= cpuTarget, memoryMet = memoryRatio <= 2;
      std::string verdict;
      if (d.cpuTarget)
        verdict +=
            std::string("CPU ") + (cpuMet ? "met" : "MISSED") + " (" + std::to_string(cpuTarget).substr(0, 3) + ") ";
      if (d.memoryTarget) verdict += std::string("memory ") + (memoryMet ? "met" : "MISSED") + " (2) ";
      if (!ours.ok) verdict += "a page failed ";
      if (!mutool.ok) verdict += "mutool failed ";
      if (noted > 0) verdict += std::to_string(noted) + " pages with a note";
      std::printf("%-34s %4d %14.2f %14.2f %6.2f %9.1f %9.1f %6.2f  %s\n", d.name.c_str(), dpi,
                  1000 * Median(ours.cpu) / pages, 1000 * Median(mutool.cpu) / pages, cpuRatio, Median(ours.peak),
                  Median(mutool.peak), memoryRatio, verdict.c_str());
      std::fflush(stdout);
      met = met && ours.ok && (!d.cpuTarget || cpuMet) && (!d.memoryTarget || memoryMet);
    }
  std::printf("%d runs; load average %.1f before, %.1f after\n", runs, loadBefore, Load());
  fs::remove_all(work);
  return met ? 0 : 1;
}
