// Times the web reader in headless Chromium:
// - from opening index.html to the first painted spread, for a book of 350 pages against one of 10
//   pages in the same run (tests/viewer/viewer_driver.py), and the page pictures the reader asked for
//   after opening. Targets: the large book within 1.5 times the small one, at most 6 pictures.
// - page turns of a printed-like book of 120 pages (tests/viewer/turn_driver.py): the frame rate of
//   each of 3 turns (their median counts) at the normal speed and with the processor slowed 4 times
//   (DevTools CPU throttling), and the longest gap between two frames in the first turn, key press
//   to the frame that shows the new spread. Targets: 55 and 45 frames per second, no gap over 50 ms
//   in the first turn at the normal speed.
// The load average before and after is printed: the figures mean little on a busy machine. The exit
// code is 1 when a target is missed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_books.h"
#include "bench_support.h"
#include "model/NymLog.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "production/uPublishThread.h"

namespace fs = std::filesystem;

namespace {

std::string Run(const std::string& command, int& code) {
  std::string lines;
  FILE* pipe = ::popen(command.c_str(), "r");
  char buffer[512];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe)) lines += buffer;
  if (!pipe || ::pclose(pipe) != 0) code = 2;
  return lines;
}

std::string LoadAverage() {
  double load[3] = {0, 0, 0};
  if (::getloadavg(load, 3) != 3) return "unknown";
  char text[64];
  std::snprintf(text, sizeof text, "%.1f %.1f %.1f", load[0], load[1], load[2]);
  return text;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The turns of turn_driver.py's BENCH lines: frame rates per throttle rate, first turn's longest gap.
int ReportTurns(const std::string& lines) {
  std::map<double, std::vector<double>> fps;
  std::map<double, double> firstGap;
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) {
    double rate = 0, f = 0, gap = 0;
    int index = 0, frames = 0;
    if (std::sscanf(line.c_str(), "BENCH turn rate=%lf index=%d fps=%lf gap=%lf frames=%d", &rate, &index, &f, &gap,
                    &frames) != 5)
      continue;
    std::printf("  turn %d at %gx: %.1f fps, %d frames, longest gap %.1f ms\n", index + 1, rate, f, frames, gap);
    fps[rate].push_back(f);
    if (index == 0) firstGap[rate] = gap;
  }
  if (fps.count(1) == 0 || fps.count(4) == 0) {
    std::fprintf(stderr, "the turn driver gave no turns:\n%s", lines.c_str());
    return 2;
  }
  const double normal = Median(fps[1]), slowed = Median(fps[4]);
  std::printf("turn frame rate, median of %zu turns: %.1f fps (target >= 55), at 4x throttle %.1f fps (target >= 45)\n",
              fps[1].size(), normal, slowed);
  std::printf("longest frame gap in the first turn: %.1f ms (target <= 50), at 4x throttle %.1f ms\n", firstGap[1],
              firstGap[4]);
  return normal < 55 || slowed < 45 || firstGap[1] > 50 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path root = platform::MakeUniqueFolder(platform::SystemTempFolder(), "tl-viewer-bench-");
  const fs::path home = root / "home", out = root / "out";
  fs::create_directories(out);
  bench::UseStagedHome(TL_STAGE_DIR, home);

  int code = 0;
  if (!bench::PublishBook(home, 10, out, pmHTML) || !bench::PublishBook(home, 350, out, pmHTML) ||
      !bench::PublishBook(home, 120, out, pmHTML, true))
    code = 2;
  std::string lines, turns;
  const std::string drivers = "python3 '" + std::string(TL_SOURCE_DIR) + "/tests/viewer/";
  std::printf("load average before: %s (%u cores)\n", LoadAverage().c_str(), std::thread::hardware_concurrency());
  if (code == 0) {
    lines = Run(drivers + "viewer_driver.py' --runs " + std::to_string(runs) + " --bench '" +
                    (out / "book10").string() + "' '" + (out / "book350").string() + "'",
                code);
  }
  if (code == 0)
    turns = Run(drivers + "turn_driver.py' --rates 1,4 --turns 3 --book '" + (out / "printed120").string() + "'", code);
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
    const int turned = ReportTurns(turns);
    code = std::max(code, turned);
  } else if (code == 0) {
    std::fprintf(stderr, "the driver gave no timings:\n%s", lines.c_str());
    code = 2;
  }
  std::printf("load average after: %s\n", LoadAverage().c_str());
  FinalizeAppLog();
  if (std::getenv("TL_BENCH_KEEP"))
    std::printf("books kept in %s\n", out.c_str());
  else
    platform::DeleteTree(root);
  return code;
}
