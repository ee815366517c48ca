// Times the text of every page of the largest PDF of the corpus through the document facade
// (open, then each page made current and its plain text taken) against `pdftotext` and
// `mutool draw -F txt` on the same file, in the same run. Prints the medians and the ratios (ours /
// tool; below 1 means faster). The exit code is 1 when we are slower than pdftotext.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "corpus_files.h"
#include "median_time.h"
#include "pdf/core/facade/TVellix.h"
#include "pdf/render/VellixRenderServices.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path file = bench::LargestCorpusPdf(fs::path(TL_CORPUS_DIR));
  if (file.empty()) return 2;
  InstallVellixRenderServices();
  size_t characters = 0;
  int pages = 0;
  const double ours = bench::MedianSeconds(runs, [&] {
    TVellix facade;
    if (facade.OpenDocumentFile(file.string()) <= 0) std::exit(2);
    characters = 0;
    pages = facade.CountPages();
    for (int page = 1; page <= pages; ++page)
      if (facade.ActivatePage(page) == 1) characters += facade.PageTextContent(0).size();
  });
  const std::string quoted = "'" + file.string() + "'";
  const std::string pdftotext = "pdftotext " + quoted + " - >/dev/null 2>&1";
  const std::string mutool = "mutool draw -q -F txt -o /dev/null " + quoted + " >/dev/null 2>&1";
  const double poppler = bench::MedianSeconds(runs, [&] { (void)std::system(pdftotext.c_str()); });
  const double mupdf = bench::MedianSeconds(runs, [&] { (void)std::system(mutool.c_str()); });
  std::printf("%s (%d pages, %zu bytes of text)\n", file.filename().c_str(), pages, characters);
  std::printf("  ours: %.4f s   pdftotext: %.4f s (ratio %.2f)   mutool draw -F txt: %.4f s (ratio %.2f)\n", ours,
              poppler, ours / poppler, mupdf, ours / mupdf);
  return ours <= poppler ? 0 : 1;
}
