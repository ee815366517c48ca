#include <gtest/gtest.h>

#include <dirent.h>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/launcher.h"
#include "platform/process.h"
#include "test_env.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {
// Children of this process that are zombies (state Z in /proc/<pid>/stat).
int ZombieChildren() {
  int count = 0;
  std::string self = std::to_string(::getpid());
  DIR* proc = ::opendir("/proc");
  while (dirent* e = ::readdir(proc)) {
    std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    std::string state, ppid;
    rest >> state >> ppid;
    if (state == "Z" && ppid == self) ++count;
  }
  ::closedir(proc);
  return count;
}
}  // namespace

TEST(Process, ExitCodeOfAProgramRunWithoutShellQuoting) {
  ProcessResult r = RunProcess({"/bin/sh", "-c", "exit 3"}, 10s);
  EXPECT_TRUE(r.started);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 3);

  // An argument with shell characters reaches the program as one unchanged argument.
  testenv::TempDir dir;
  std::string out = (dir / "arg.txt").string();
  r = RunProcess({"/bin/sh", "-c", "printf %s \"$1\" > \"$2\"", "sh", "a b; $(touch x) 'c'", out}, 10s);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(testenv::ReadFile(out), "a b; $(touch x) 'c'");
}

TEST(Process, TimeoutKillsAndReaps) {
  auto start = std::chrono::steady_clock::now();
  ProcessResult r = RunProcess({"sleep", "30"}, 1s);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(r.started);
  EXPECT_TRUE(r.timedOut);
  EXPECT_TRUE(r.signalled);
  EXPECT_LT(took, 20s);  // far below the 30 s the program wanted
  EXPECT_EQ(ZombieChildren(), 0);

  // What the program started itself goes too.
  r = RunProcess({"/bin/sh", "-c", "sleep 30; true"}, 200ms);
  EXPECT_TRUE(r.timedOut);
  EXPECT_EQ(ZombieChildren(), 0);
}

TEST(Process, MissingProgramDidNotStart) {
  ProcessResult r = RunProcess({"/nonexistent/turnleaf-no-such-program"}, 5s);
  EXPECT_FALSE(r.started);
  EXPECT_FALSE(r.error.empty());
  r = RunProcess({"turnleaf-no-such-program-on-path"}, 5s);
  EXPECT_FALSE(r.started);
  EXPECT_FALSE(RunProcess({}, 1s).started);
}

TEST(Process, WorkingFolderAndStandardStreams) {
  testenv::TempDir dir;
  ProcessOptions options;
  options.workingFolder = dir.path();
  // stdin is /dev/null (cat ends at once), output is dropped.
  ProcessResult r = RunProcess({"/bin/sh", "-c", "cat; pwd > here.txt"}, 10s, options);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(testenv::ReadFile(dir / "here.txt"), dir.path().string() + "\n");
}

TEST(ProcessGroupRunner, CancelKillsTheRunsInProgressAndRefusesNewOnes) {
  ProcessGroupRunner runner;
  ProcessGroupRunner::Result ended = runner.Run({"/bin/sh", "-c", "exit 4"}, 10s);
  EXPECT_TRUE(ended.process.started);
  EXPECT_EQ(ended.process.exitCode, 4);
  EXPECT_FALSE(ended.cancelled);

  ProcessGroupRunner::Result killed;
  const auto start = std::chrono::steady_clock::now();
  std::thread worker([&] { killed = runner.Run({"/bin/sh", "-c", "sleep 30; true"}, 60s); });
  std::this_thread::sleep_for(200ms);
  runner.Cancel();
  worker.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);  // far below the 30 s the program wanted
  EXPECT_TRUE(killed.process.started);
  EXPECT_TRUE(killed.cancelled);
  EXPECT_FALSE(killed.process.timedOut);
  EXPECT_TRUE(killed.process.signalled);
  EXPECT_EQ(ZombieChildren(), 0);

  testenv::TempDir dir;
  const std::string marker = (dir / "ran.txt").string();
  ProcessGroupRunner::Result refused = runner.Run({"/bin/sh", "-c", "touch \"$1\"", "sh", marker}, 10s);
  EXPECT_TRUE(refused.cancelled);
  EXPECT_FALSE(refused.process.started);
  EXPECT_FALSE(FileExists(marker));
  EXPECT_TRUE(runner.IsCancelled());
}

TEST(ProcessGroupRunner, TimeoutIsNotACancel) {
  ProcessGroupRunner runner;
  ProcessGroupRunner::Result r = runner.Run({"sleep", "30"}, 200ms);
  EXPECT_TRUE(r.process.timedOut);
  EXPECT_FALSE(r.cancelled);
  EXPECT_EQ(ZombieChildren(), 0);
  EXPECT_FALSE(runner.IsCancelled());
}

TEST(ProcessGroupRunner, LinesOfTheOutputReachTheCallerAsTheyAreWritten) {
  ProcessGroupRunner runner;
  // Every line in order, without CR LF or LF; a last piece without a line end is no line.
  std::vector<std::string> lines;
  ProcessGroupRunner::Result r = runner.RunReadingLines(
      {"/bin/sh", "-c", "printf 'Page 1\\nPage 2\\r\\n\\nlast'; exit 2"}, 10s, [&](const std::string& line) {
        lines.push_back(line);
        return true;
      });
  EXPECT_EQ(lines, (std::vector<std::string>{"Page 1", "Page 2", ""}));
  EXPECT_EQ(r.process.exitCode, 2);
  EXPECT_FALSE(r.stopped);

  // A false answer kills the program (and what it started) at once.
  const auto start = std::chrono::steady_clock::now();
  lines.clear();
  r = runner.RunReadingLines({"/bin/sh", "-c", "echo one; echo two; sleep 30; echo three"}, 60s,
                             [&](const std::string& line) {
                               lines.push_back(line);
                               return line != "two";
                             });
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));
  EXPECT_TRUE(r.stopped);
  EXPECT_TRUE(r.process.signalled);
  EXPECT_FALSE(r.process.timedOut);

  // A program silent for longer than the quiet time is taken for hanging, though it wrote before.
  r = runner.RunReadingLines({"/bin/sh", "-c", "echo one; sleep 30"}, 500ms, [](const std::string&) { return true; });
  EXPECT_TRUE(r.process.timedOut);
  EXPECT_FALSE(r.stopped);
  EXPECT_FALSE(r.cancelled);
  EXPECT_EQ(ZombieChildren(), 0);

  // A cancel ends a run in progress.
  ProcessGroupRunner::Result cancelled;
  std::thread worker([&] {
    cancelled = runner.RunReadingLines({"/bin/sh", "-c", "while true; do echo tick; sleep 0.05; done"}, 60s,
                                       [](const std::string&) { return true; });
  });
  std::this_thread::sleep_for(200ms);
  runner.Cancel();
  worker.join();
  EXPECT_TRUE(cancelled.cancelled);
  EXPECT_FALSE(cancelled.process.timedOut);
  EXPECT_EQ(ZombieChildren(), 0);
}

namespace {
// A stand-in for xdg-open / xdg-email that records its arguments, one per line.
std::filesystem::path MakeRecorder(const testenv::TempDir& dir, const std::string& record) {
  std::filesystem::path script = dir / "recorder.sh";
  testenv::WriteFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + record +
                                 ".part\"\nmv \"" + record + ".part\" \"" + record + "\"\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  return script;
}

std::string WaitForFile(const std::filesystem::path& file) {
  for (int i = 0; i < 2000 && !FileExists(file); ++i) std::this_thread::sleep_for(5ms);
  return FileExists(file) ? testenv::ReadFile(file) : std::string("<never written>");
}
}  // namespace

TEST(Launcher, OpensWithArgvAndComposesMail) {
  testenv::TempDir dir;
  std::string record = (dir / "args.txt").string();
  auto script = MakeRecorder(dir, record);
  SetDesktopOpenProgram(script.string());
  SetDesktopMailProgram(script.string());

  EXPECT_TRUE(OpenWithDesktop("-odd name; rm x"));
  EXPECT_EQ(WaitForFile(record), "./-odd name; rm x\n");
  std::filesystem::remove(record);

  ProcessResult r = ComposeMail("Turnleaf", "body", {"/tmp/a b.exe"}, 30s);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(testenv::ReadFile(record), "--utf8\n--subject\nTurnleaf\n--body\nbody\n--attach\n/tmp/a b.exe\n");

  SetDesktopOpenProgram("");
  SetDesktopMailProgram("");
  EXPECT_EQ(DesktopOpenProgram(), "xdg-open");
  EXPECT_EQ(DesktopMailProgram(), "xdg-email");
  EXPECT_TRUE(IsExecutableProgram("sh"));
  EXPECT_FALSE(IsExecutableProgram("turnleaf-no-such-program"));
}
