// Renders every page of a long document to PNG files with our renderer (through the document facade, as
// the import's fallback does, one thread) and with `mutool draw`, alternately in the same run, at 150 dpi
// and at 18 dpi (thumbnails). The document is the largest PDF of the corpus repeated with qpdf until it
// has at least 300 pages (the corpus has no long document). Each side runs in a child process of its own,
// so that its CPU time (user and system) and its peak memory are its own.
//
// A second case draws one page holding a full-page one-bit scan (a 600 dpi image mask, Flate-coded) at
// 300 dpi on both sides and compares their peak memory.
//
// Targets: CPU per page at most 1.0 x mutool's at 150 dpi and 1.5 x at 18 dpi; peak memory on the scan
// page at most 2 x mutool's. The exit code is 1 when one is missed or a page fails.
//
//   bench_page_render [runs] [dpi]   (with a resolution, only our side runs, once: for a profiler)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "corpus_files.h"
#include "pdf/core/facade/TVellix.h"
#include "pdf/render/VellixRenderServices.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMinPages = 300;

struct Usage {
  double cpu = 0;     // seconds, user and system
  double peakMb = 0;  // largest resident set
  bool ok = false;
};

// Runs `body` in a child process and reports what the child used; the child's exit code 0 is success.
template <typename Body>
Usage InChild(Body&& body) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return {};
  if (pid == 0) ::_exit(body() ? 0 : 1);
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return {};
  Usage u;
  u.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
          double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  u.peakMb = double(usage.ru_maxrss) / 1024.0;
  u.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return u;
}

Usage Mutool(const fs::path& pdf, int dpi, const fs::path& out, const std::string& pages = "") {
  return InChild([&] {
    std::vector<std::string> args = {"mutool", "draw",       "-q",        "-r", std::to_string(dpi),
                                     "-o",     out.string(), pdf.string()};
    if (!pages.empty()) args.push_back(pages);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execvp("mutool", argv.data());
    return false;
  });
}

Usage Ours(const fs::path& pdf, int dpi, const fs::path& folder, int first, int last, int* noted) {
  // The count of noted pages comes back through a file: the child's memory is its own.
  const fs::path notes = folder / "noted.txt";
  Usage u = InChild([&] {
    InstallVellixRenderServices();
    TVellix facade;
    if (facade.OpenDocumentFile(pdf.string()) != 1) return false;
    const int count = facade.CountPages();
    int failed = 0, withNote = 0;
    for (int page = first; page <= std::min(last, count); ++page) {
      const fs::path png = folder / ("p" + std::to_string(page) + ".png");
      if (facade.RasterizePageToFile(dpi, page, 5, png.string()) != 1)
        ++failed;
      else if (!facade.RenderNote().empty())
        ++withNote;
    }
    std::ofstream(notes) << withNote;
    return failed == 0;
  });
  std::ifstream in(notes);
  if (noted && !(in >> *noted)) *noted = -1;
  return u;
}

fs::path Fresh(const fs::path& folder) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

using bench::CountPages;
using bench::Quote;

// A Letter page filled by a 600 dpi one-bit scan-like image mask: lines of word-like black runs.
bool WriteScanPage(const fs::path& pdf) {
  const int w = 5100, h = 6600;
  const size_t row = (size_t(w) + 7) / 8;
  std::string bits(row * size_t(h), '\0');
  std::mt19937 random(7);
  for (int line = 150; line + 40 < h - 150; line += 70)
    for (int x = 150; x < w - 150;) {
      const int word = 40 + int(random() % 160);
      for (int y = line; y < line + 40; ++y)
        for (int i = x; i < std::min(x + word, w - 150); ++i)
          if (random() % 4 != 0) bits[size_t(y) * row + size_t(i) / 8] |= char(0x80 >> (i % 8));
      x += word + 30;
    }
  const fs::path raw = pdf.string() + ".raw.pdf";
  {
    std::ofstream out(raw, std::ios::binary);
    std::vector<long> offsets;
    std::string head = "%PDF-1.4\n";
    out << head;
    long at = long(head.size());
    auto object = [&](const std::string& text) {
      offsets.push_back(at);
      out << text;
      at += long(text.size());
    };
    object("1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n");
    object("2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n");
    object(
        "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im0 5 0 R >> >> "
        "/Contents 4 0 R >> endobj\n");
    const std::string content = "q 612 0 0 792 0 0 cm 0 g /Im0 Do Q\n";
    object("4 0 obj << /Length " + std::to_string(content.size()) + " >> stream\n" + content + "endstream endobj\n");
    object("5 0 obj << /Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " + std::to_string(h) +
           " /ImageMask true /BitsPerComponent 1 /Decode [1 0] /Length " + std::to_string(bits.size()) +
           " >> stream\n" + bits + "\nendstream endobj\n");
    char line[32];
    out << "xref\n0 " << offsets.size() + 1 << "\n0000000000 65535 f \n";
    for (long offset : offsets) {
      std::snprintf(line, sizeof line, "%010ld 00000 n \n", offset);
      out << line;
    }
    out << "trailer << /Size " << offsets.size() + 1 << " /Root 1 0 R >>\nstartxref\n" << at << "\n%%EOF\n";
  }
  const std::string command = "qpdf --compress-streams=y " + Quote(raw) + " " + Quote(pdf) + " 2>/dev/null";
  const bool made = std::system(command.c_str()) == 0 || fs::exists(pdf);
  fs::remove(raw);
  return made;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  const fs::path corpus = fs::path(TL_CORPUS_DIR);
  const fs::path source = bench::LargestCorpusPdf(corpus);
  if (source.empty()) {
    std::fprintf(stderr, "no PDF under %s\n", corpus.c_str());
    return 2;
  }
  const fs::path work = fs::temp_directory_path() / ("tl_page_render_bench_" + std::to_string(::getpid()));
  Fresh(work);

  const int sourcePages = CountPages(source);
  if (sourcePages < 1) {
    std::fprintf(stderr, "qpdf cannot count the pages of %s\n", source.c_str());
    return 2;
  }
  const fs::path book = work / "book.pdf";
  std::string command = "qpdf --empty --pages";
  // qpdf copies a file named again only once, so the repeats share every object; with
  // TL_BENCH_UNSHARED set each repeat is a file of its own and shares nothing, as chapters of a real
  // book share no pictures (nor, unlike a real book, fonts).
  const bool unshared = std::getenv("TL_BENCH_UNSHARED") != nullptr;
  for (int pages = 0, copy = 0; pages < kMinPages; pages += sourcePages, ++copy) {
    fs::path repeat = source;
    if (unshared) {
      repeat = work / ("copy" + std::to_string(copy) + ".pdf");
      fs::copy_file(source, repeat, fs::copy_options::overwrite_existing);
    }
    command += " " + Quote(repeat);
  }
  command += " -- " + Quote(book) + " 2>/dev/null";
  if (std::system(command.c_str()) != 0 && !fs::exists(book)) {
    std::fprintf(stderr, "qpdf could not build the document\n");
    return 2;
  }
  const int pages = CountPages(book);
  bool met = true;
  if (argc > 2) {
    // A second argument (a resolution) renders only our side, once, for a profiler to watch.
    const Usage o = Ours(book, std::max(1, std::atoi(argv[2])), Fresh(work / "ours"), 1, pages, nullptr);
    std::printf("ours %.2f ms CPU a page, peak %.1f MB\n", 1000 * o.cpu / pages, o.peakMb);
    fs::remove_all(work);
    return o.ok ? 0 : 1;
  }

  for (const auto& [dpi, target] : {std::pair{150, 1.0}, std::pair{18, 1.5}}) {
    Usage ours, mutool;
    int noted = 0;
    for (int run = 0; run < runs; ++run) {
      const Usage o = Ours(book, dpi, Fresh(work / "ours"), 1, pages, &noted);
      const Usage m = Mutool(book, dpi, Fresh(work / "mutool") / "p%d.png");
      if (run == 0 || o.cpu < ours.cpu) ours = o;
      if (run == 0 || m.cpu < mutool.cpu) mutool = m;
    }
    const double ratio = ours.cpu / std::max(mutool.cpu, 1e-9);
    std::printf("%s repeated to %d pages, %d dpi to PNG, best of %d runs (%d pages drawn with a note)\n",
                source.filename().c_str(), pages, dpi, runs, noted);
    std::printf("  ours    %8.2f ms CPU a page  peak %7.1f MB%s\n", 1000 * ours.cpu / pages, ours.peakMb,
                ours.ok ? "" : "  (a page failed)");
    std::printf("  mutool  %8.2f ms CPU a page  peak %7.1f MB%s\n", 1000 * mutool.cpu / pages, mutool.peakMb,
                mutool.ok ? "" : "  (mutool failed)");
    std::printf("  ratio ours/mutool CPU %.2f (target at most %.1f), peak memory %.2f\n", ratio, target,
                ours.peakMb / std::max(mutool.peakMb, 1e-9));
    met = met && ours.ok && ratio <= target;
  }

  const fs::path scan = work / "scan.pdf";
  if (!WriteScanPage(scan)) {
    std::fprintf(stderr, "the scan page could not be written\n");
    return 2;
  }
  Usage ours, mutool;
  for (int run = 0; run < runs; ++run) {
    const Usage o = Ours(scan, 300, Fresh(work / "ours"), 1, 1, nullptr);
    const Usage m = Mutool(scan, 300, Fresh(work / "mutool") / "p%d.png");
    if (run == 0 || o.peakMb < ours.peakMb) ours = o;
    if (run == 0 || m.peakMb < mutool.peakMb) mutool = m;
  }
  const double memory = ours.peakMb / std::max(mutool.peakMb, 1e-9);
  std::printf("one page with a full-page 600 dpi one-bit image mask, drawn at 300 dpi to PNG\n");
  std::printf("  ours    peak %7.1f MB  CPU %7.1f ms%s\n", ours.peakMb, 1000 * ours.cpu, ours.ok ? "" : "  (failed)");
  std::printf("  mutool  peak %7.1f MB  CPU %7.1f ms\n", mutool.peakMb, 1000 * mutool.cpu);
  std::printf("  ratio ours/mutool peak memory %.2f (target at most 2), CPU %.2f\n", memory,
              ours.cpu / std::max(mutool.cpu, 1e-9));
  met = met && ours.ok && memory <= 2;

  fs::remove_all(work);
  return met ? 0 : 1;
}
