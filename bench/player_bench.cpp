// Times TurnleafPlayer from its start to the first page its reader shows, for an EXE of a 350-page
// book, against headless Chromium from its start to a screenshot of the same book's published
// index.html, run alternately in the same run; the best run of each side counts. The player unpacks
// the whole book first, which Chromium never has to. Target: ratio (player / Chromium) at most 3;
// the exit code is 1 when it is missed, 2 when a side could not be timed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_books.h"
#include "bench_support.h"
#include "model/NymLog.h"
#include "platform/files.h"
#include "production/uPublishThread.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kPages = 350;

pid_t Start(const std::vector<std::string>& argv, const std::vector<std::string>& env, int* out) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) environment.emplace_back(*e);
  environment.insert(environment.end(), env.begin(), env.end());
  std::vector<char*> rawArgs, rawEnv;
  for (const std::string& a : argv) rawArgs.push_back(const_cast<char*>(a.c_str()));
  rawArgs.push_back(nullptr);
  for (const std::string& e : environment) rawEnv.push_back(const_cast<char*>(e.c_str()));
  rawEnv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], 1);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    ::execve(rawArgs[0], rawArgs.data(), rawEnv.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  *out = pipeFds[0];
  return pid;
}

// Start of the player to its "page: 0" line, in milliseconds; negative when it never came.
double TimePlayer(const fs::path& exe, const fs::path& temp) {
  int out = -1;
  const Clock::time_point start = Clock::now();
  const pid_t pid =
      Start({exe.string()},
            {"QT_QPA_PLATFORM=offscreen", "TMPDIR=" + temp.string(), "TURNLEAF_PLAYER_EXIT_AFTER_START=0"}, &out);
  if (pid < 0) return -1;
  std::string buffer;
  double ms = -1;
  while (ms < 0) {
    pollfd p{out, POLLIN, 0};
    if (::poll(&p, 1, 120000) <= 0) break;
    char chunk[4096];
    const ssize_t n = ::read(out, chunk, sizeof chunk);
    if (n <= 0) break;
    buffer.append(chunk, size_t(n));
    if (buffer.find("page: 0\n") != std::string::npos)
      ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  ::close(out);
  return ms;
}

// Start of headless Chromium to its exit after the screenshot of the page, in milliseconds.
double TimeChromium(const fs::path& index, const fs::path& shot) {
  int out = -1;
  const Clock::time_point start = Clock::now();
  const pid_t pid = Start({"/usr/bin/chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                           "--window-size=900,600", "--screenshot=" + shot.string(), "file://" + index.string()},
                          {}, &out);
  if (pid < 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(out);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && fs::exists(shot) ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path root = platform::MakeUniqueFolder(platform::SystemTempFolder(), "tl-player-bench-");
  const fs::path home = root / "home", out = root / "out", temp = root / "tmp";
  fs::create_directories(out / "exe");
  fs::create_directories(temp);
  bench::UseStagedHome(TL_STAGE_DIR, home);
  fs::copy_file(fs::path(TL_STAGE_DIR) / "TurnleafPlayer", home / "TurnleafPlayer");

  int code = 0;
  if (!bench::PublishBook(home, kPages, out, pmHTML) || !bench::PublishBook(home, kPages, out / "exe", pmEXE)) code = 2;
  const fs::path name = "book" + std::to_string(kPages);
  const fs::path exe = out / "exe" / name / (name.string() + ".exe");
  const fs::path index = out / name / "index.html";
  double player = 1e18, chromium = 1e18;
  for (int run = 0; code == 0 && run < runs; ++run) {
    const double c = TimeChromium(index, root / ("shot" + std::to_string(run) + ".png"));
    const double p = TimePlayer(exe, temp);
    if (c < 0 || p < 0) {
      std::fprintf(stderr, "a side could not be timed (player %.1f ms, chromium %.1f ms)\n", p, c);
      code = 2;
      break;
    }
    chromium = std::min(chromium, c);
    player = std::min(player, p);
  }
  if (code == 0) {
    const double ratio = player / chromium;
    std::printf(
        "first page of a %d-page book: player %.1f ms (from its start, the book unpacked first), "
        "headless chromium %.1f ms (to its screenshot); ratio %.2f (target <= 3)\n",
        kPages, player, chromium, ratio);
    if (ratio > 3) code = 1;
  }
  FinalizeAppLog();
  if (std::getenv("TL_BENCH_KEEP"))
    std::printf("books kept in %s\n", out.c_str());
  else
    platform::DeleteTree(root);
  return code;
}
