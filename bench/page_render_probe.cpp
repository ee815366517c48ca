// Renders every page of one PDF into PNG files through the document facade, as the import's fallback
// does (one thread), in a process of its own, for bench_page_render:
//
//   page_render_probe <file.pdf> <dpi> <folder> [smooth]
//
// `smooth` draws pictures smoothed, as the import asks. The number of pages drawn with a note goes to
// `folder`/noted.txt; with TL_BENCH_PAGE_TIMES naming a file, each page's processor time goes there as
// "<page> <ms> <peak MB so far>" lines (to find the costly pages of a document). Exit code 0 when every page was drawn,
// 1 when one failed, 2 when the file cannot be opened.
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "pdf/core/facade/TVellix.h"
#include "pdf/render/VellixRenderServices.h"

namespace {

double PeakMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

double ProcessMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::filesystem::path folder = argv[3];
  InstallVellixRenderServices();
  TVellix facade;
  if (argc > 4 && std::strcmp(argv[4], "smooth") == 0) facade.gdiPlusSettings.flags[3] = true;
  if (facade.OpenDocumentFile(argv[1]) != 1) return 2;
  const int dpi = std::atoi(argv[2]);
  std::ofstream times;
  if (const char* file = std::getenv("TL_BENCH_PAGE_TIMES")) times.open(file);
  int failed = 0, noted = 0;
  for (int page = 1, count = facade.CountPages(); page <= count; ++page) {
    const double start = ProcessMs();
    const std::string png = (folder / ("p" + std::to_string(page) + ".png")).string();
    if (facade.RasterizePageToFile(dpi, page, 5, png) != 1)
      ++failed;
    else if (!facade.RenderNote().empty())
      ++noted;
    if (times.is_open()) times << page << ' ' << ProcessMs() - start << ' ' << PeakMb() << '\n';
  }
  std::ofstream(folder / "noted.txt") << noted;
  return failed == 0 ? 0 : 1;
}
