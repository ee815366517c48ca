// Times the web reader from opening index.html to the first painted spread, for a book of 350
// pages against one of 10 pages in the same run (headless Chromium, driven by
// tests/viewer/viewer_driver.py), and counts the page pictures the reader asked for after opening.
// Targets: the large book within 1.5 times the small one, at most 6 pictures; the exit code is 1
// when one is missed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "bench_books.h"
#include "bench_support.h"
#include "model/NymLog.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "production/uPublishThread.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path root = platform::MakeUniqueFolder(platform::SystemTempFolder(), "tl-viewer-bench-");
  const fs::path home = root / "home", out = root / "out";
  fs::create_directories(out);
  bench::UseStagedHome(TL_STAGE_DIR, home);

  int code = 0;
  if (!bench::PublishBook(home, 10, out, pmHTML) || !bench::PublishBook(home, 350, out, pmHTML)) code = 2;
  std::string lines;
  if (code == 0) {
    const std::string command = "python3 '" + std::string(TL_SOURCE_DIR) + "/tests/viewer/viewer_driver.py' --runs " +
                                std::to_string(runs) + " --bench '" + (out / "book10").string() + "' '" +
                                (out / "book350").string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) lines += buffer;
    if (!pipe || ::pclose(pipe) != 0) code = 2;
  }
  int pages[2] = {0, 0}, pictures[2] = {0, 0};
  double ms[2] = {0, 0};
  std::istringstream in(lines);
  int k = 0;
  for (std::string line; std::getline(in, line) && k < 2;)
    if (std::sscanf(line.c_str(), "BENCH pages=%d ms=%lf pictures=%d", &pages[k], &ms[k], &pictures[k]) == 3) ++k;
  if (code == 0 && k == 2 && ms[0] > 0) {
    const double ratio = ms[1] / ms[0];
    std::printf("first spread painted: %d pages %.1f ms, %d pages %.1f ms, ratio %.2f (target <= 1.5)\n", pages[0],
                ms[0], pages[1], ms[1], ratio);
    std::printf("page pictures loaded after opening: %d and %d (target <= 6)\n", pictures[0], pictures[1]);
    if (ratio > 1.5 || pictures[0] > 6 || pictures[1] > 6) code = 1;
  } else if (code == 0) {
    std::fprintf(stderr, "the driver gave no timings:\n%s", lines.c_str());
    code = 2;
  }
  FinalizeAppLog();
  if (std::getenv("TL_BENCH_KEEP"))
    std::printf("books kept in %s\n", out.c_str());
  else
    platform::DeleteTree(root);
  return code;
}
