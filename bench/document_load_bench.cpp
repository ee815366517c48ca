// Times opening the largest PDF of the corpus and reading every object (streams decoded)
// against `qpdf --check` on the same file, in the same run. Prints the median of several runs and the
// ratio (ours / qpdf; below 1 means faster). The exit code is 1 when we are slower.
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

#include "corpus_files.h"
#include "median_time.h"
#include "pdf/core/file/TPDFDocument.h"

namespace fs = std::filesystem;

namespace {

using bench::MedianSeconds;

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path corpus = fs::path(TL_CORPUS_DIR);
  const fs::path file = bench::LargestCorpusPdf(corpus);
  if (file.empty()) {
    std::fprintf(stderr, "no PDF under %s\n", corpus.c_str());
    return 2;
  }
  std::ifstream in(file, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string bytes = buffer.str();

  size_t objects = 0, streams = 0;
  const double ours = MedianSeconds(runs, [&] {
    TPDFDocument document;
    document.SetLoadPassword("");
    if (!document.LoadFromString(bytes)) std::exit(2);
    objects = streams = 0;
    for (int32_t i = 0; i < document.IndObjCount(); ++i) {
      TPDFObject* object = document.IndObjAt(i)->GetObject();
      ++objects;
      if (auto* stream = PDFCast<TPDFStream>(object)) {
        stream->Decode();
        ++streams;
      }
    }
  });
  const std::string command = "qpdf --check '" + file.string() + "' >/dev/null 2>&1";
  const double qpdf = MedianSeconds(runs, [&] { (void)std::system(command.c_str()); });
  std::printf("%s (%zu bytes, %zu objects, %zu streams)\n", file.filename().c_str(), bytes.size(), objects, streams);
  std::printf("  load and read every object: %.4f s   qpdf --check: %.4f s   ratio %.2f\n", ours, qpdf, ours / qpdf);
  return ours <= qpdf ? 0 : 1;
}
