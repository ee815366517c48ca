// Times opening a damaged PDF of about 100 MB (2,000 pages of 50 KB binary content streams, cut short
// before its cross-reference table, so that the whole cross-reference has to be rebuilt by a scan and
// the catalog found): the file read as the application reads files, loaded, and its pages counted,
// against `mutool pages <file>`, which has to make the same repair and read the same page tree. The two
// alternate in one run. Prints the medians and the ratio (ours / mutool; below 1 means faster). The
// exit code is 1 when we are slower, 2 when the file does not open. TL_BENCH_KEEP=1 keeps the file.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pdf/core/file/TPDFDocument.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPages = 2000;
constexpr size_t kStreamBytes = 50 * 1024;

std::string DamagedFile() {
  std::string f = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
  auto object = [&](int number, const std::string& body) {
    f += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  };
  object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int p = 0; p < kPages; ++p) kids += std::to_string(3 + 2 * p) + " 0 R ";
  object(2, "<< /Type /Pages /Kids [ " + kids + "] /Count " + std::to_string(kPages) + " >>");
  uint64_t state = 88172645463325252ull;
  for (int p = 0; p < kPages; ++p) {
    object(3 + 2 * p,
           "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] /Contents " + std::to_string(4 + 2 * p) + " 0 R >>");
    std::string data(kStreamBytes, '\0');
    for (char& c : data) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      c = static_cast<char>(state & 0xFF);
    }
    object(4 + 2 * p,
           "<< /Length " + std::to_string(data.size()) + " /Filter /FlateDecode >>\nstream\n" + data + "\nendstream");
  }
  // Cut short: the cross-reference table and the trailer are lost.
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path file = fs::temp_directory_path() / "turnleaf-xref-repair-bench.pdf";
  {
    std::ofstream out(file, std::ios::binary);
    out << DamagedFile();
  }
  // Both sides open the same file and count its pages, which makes mutool rebuild the cross-reference
  // and read the page tree too. The runs alternate so that both see the same machine load.
  const std::string command = "mutool pages '" + file.string() + "' >/dev/null 2>&1";
  int32_t pages = 0;
  bool repaired = false;
  std::vector<double> reads, opens, totals, mutools;
  auto seconds = [](auto from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
  };
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    std::string bytes = platform::ReadFileBytes(file);
    const double read = seconds(start);
    const auto openStart = std::chrono::steady_clock::now();
    {
      TPDFDocument document;
      if (!document.LoadFromString(std::move(bytes))) {
        std::fprintf(stderr, "the damaged file does not open\n");
        return 2;
      }
      pages = document.PageCount();
      repaired = document.Repaired();
    }
    opens.push_back(seconds(openStart));
    reads.push_back(read);
    totals.push_back(seconds(start));
    const auto mutoolStart = std::chrono::steady_clock::now();
    (void)std::system(command.c_str());
    mutools.push_back(seconds(mutoolStart));
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const double ours = median(totals);
  const double mutool = median(mutools);
  std::printf("%s (%ju bytes, %d pages, repaired: %s), median of %d alternated runs\n", file.filename().c_str(),
              static_cast<uintmax_t>(fs::file_size(file)), pages, repaired ? "yes" : "no", runs);
  std::printf(
      "  read file: %.4f s + open with repair and page count: %.4f s = %.4f s   mutool pages: %.4f s   "
      "ratio %.2f\n",
      median(reads), median(opens), ours, mutool, ours / mutool);
  if (!std::getenv("TL_BENCH_KEEP")) fs::remove(file);
  return pages == kPages && ours <= mutool ? 0 : 1;
}
