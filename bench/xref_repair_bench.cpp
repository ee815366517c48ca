// Times opening a damaged PDF of about 100 MB (2,000 pages of 50 KB binary content streams, cut short
// before its cross-reference table, so that the whole cross-reference has to be rebuilt by a scan and
// the catalog found) against `mutool show <file> trailer`, which has to make the same repair, in the
// same run. Prints the median of several runs and the ratio (ours / mutool; below 1 means faster). The
// exit code is 1 when we are slower, 2 when the file does not open.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "median_time.h"
#include "pdf/core/file/TPDFDocument.h"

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

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes(static_cast<size_t>(fs::file_size(file)), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path file = fs::temp_directory_path() / "turnleaf-xref-repair-bench.pdf";
  {
    std::ofstream out(file, std::ios::binary);
    out << DamagedFile();
  }
  int32_t pages = 0;
  bool repaired = false;
  const double ours = bench::MedianSeconds(runs, [&] {
    TPDFDocument document;
    if (!document.LoadFromString(ReadAll(file))) {
      std::fprintf(stderr, "the damaged file does not open\n");
      std::exit(2);
    }
    pages = document.PageCount();
    repaired = document.Repaired();
  });
  const std::string command = "mutool show '" + file.string() + "' trailer >/dev/null 2>&1";
  const double mutool = bench::MedianSeconds(runs, [&] { (void)std::system(command.c_str()); });
  std::printf("%s (%ju bytes, %d pages, repaired: %s)\n", file.filename().c_str(),
              static_cast<uintmax_t>(fs::file_size(file)), pages, repaired ? "yes" : "no");
  std::printf("  open with repair: %.4f s   mutool show trailer: %.4f s   ratio %.2f\n", ours, mutool, ours / mutool);
  fs::remove(file);
  return pages == kPages && ours <= mutool ? 0 : 1;
}
