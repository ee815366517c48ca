// The built TurnleafMaker run as child processes on the offscreen platform, each test with a program
// folder (TURNLEAF_HOME) of its own: the first start keeps running, later starts hand their arguments
// over and end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <stdexcept>

#include "child_process.h"
#include "platform/text.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace {

class Program {
 public:
  Program(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& folder) {
    std::vector<std::string> argv{(testenv::StageDir() / "TurnleafMaker").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> environment = testenv::ChildEnvironment(env);
    std::vector<char*> rawArgs = testenv::ExecArray(argv);
    std::vector<char*> rawEnv = testenv::ExecArray(environment);
    const std::string cwd = folder.string();
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      if (::chdir(cwd.c_str()) != 0) ::_exit(126);
      ::execve(rawArgs[0], rawArgs.data(), rawEnv.data());
      ::_exit(127);
    }
  }
  ~Program() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // The exit code once the program has ended on its own, or -1 when it still runs at the test's
  // bound on waiting (a safety net for a hung program, not a measured time).
  int WaitForExit() {
    int code = -1;
    testenv::WaitUntil([&] {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
      reaped_ = true;
      code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return true;
    });
    return code;
  }
  bool Running() {
    int status = 0;
    if (reaped_) return false;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) reaped_ = true;
    return !reaped_;
  }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
};

class MakerProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(testenv::StageDir() / "TurnleafMaker"));
    fs::create_directories(home());
    fs::create_directories(tmp_ / "docs");
    fs::create_directories(tmp_ / "runtime");
    fs::permissions(tmp_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    for (const char* tree : {"UILanguages", "skin"})
      fs::copy(testenv::StageDir() / tree, home() / tree, fs::copy_options::recursive);
    // No update check from a test run.
    testenv::WriteFile(
        home() / "data.cfg",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Path>\r\n  <CheckUpdate>0</CheckUpdate>\r\n</Path>\r\n");
    testenv::WriteFile(tmp_ / "lsan.supp", "leak:libfontconfig.so\nleak:libglib-2.0.so\n");
  }

  fs::path home() const { return tmp_ / "home"; }
  std::vector<std::string> Env() const {
    std::string lsan = "suppressions=" + (tmp_ / "lsan.supp").string() + ":print_suppressions=0";
    if (const char* outer = std::getenv("LSAN_OPTIONS"); outer && *outer) lsan = std::string(outer) + ":" + lsan;
    return {"QT_QPA_PLATFORM=offscreen", "TURNLEAF_HOME=" + home().string(),
            "XDG_RUNTIME_DIR=" + (tmp_ / "runtime").string(), "LSAN_OPTIONS=" + lsan};
  }
  std::string Log() const {
    const fs::path log = home() / "Log" / "log1.txt";
    return fs::exists(log) ? testenv::ReadFile(log) : std::string();
  }
  testenv::TempDir tmp_;
};

}  // namespace

TEST_F(MakerProgramTest, ASecondStartHandsItsProjectFileToTheRunningWindowAndEnds) {
  Program first({}, Env(), tmp_ / "docs");
  // The main window has been shown once its working folder stands.
  ASSERT_TRUE(testenv::WaitUntil([&] { return fs::is_directory(home() / "Temp" / "files" / "res" / "languages"); }))
      << Log();
  ASSERT_TRUE(first.Running());

  // The log begins with the system information block.
  const std::vector<std::string> lines = platform::Split(Log(), '\n');
  ASSERT_GE(lines.size(), 11u) << Log();
  auto text = [&](size_t i) { return platform::TrimRight(lines[i].substr(std::min<size_t>(23, lines[i].size()))); };
  EXPECT_EQ(text(0), std::string(69, '='));
  const char* labels[] = {"System Version:  ", "Memory:          ", "Language:        ", "Country:         ",
                          "Metrics:         ", "Browser:         ", "Flash Player:    ", "Program Version: "};
  for (size_t i = 0; i < 8; ++i) EXPECT_TRUE(lines[i + 1].substr(23).starts_with(labels[i])) << lines[i + 1];
  EXPECT_EQ(text(9), std::string(69, '='));
  EXPECT_EQ(text(10), "");

  const auto started = std::chrono::steady_clock::now();
  Program second({"some.vq"}, Env(), tmp_ / "docs");
  EXPECT_EQ(second.WaitForExit(), 0);
  std::printf(
      "the second start ended after %lld ms\n",
      static_cast<long long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()));
  const std::string received = "[MainForm.CommandLine]: open " + (tmp_ / "docs" / "some.vq").string();
  EXPECT_TRUE(testenv::WaitUntil([&] { return Log().find(received) != std::string::npos; })) << Log();

  // A start without arguments hands nothing over.
  Program third({}, Env(), tmp_.path());
  EXPECT_EQ(third.WaitForExit(), 0);
  size_t handed = 0;
  for (size_t at = Log().find("[MainForm.CommandLine]: open"); at != std::string::npos;
       at = Log().find("[MainForm.CommandLine]: open", at + 1))
    ++handed;
  EXPECT_EQ(handed, 1u);

  // A PDF goes to the import of a new project, not to the project opener.
  Program fourth({"Report.pdf"}, Env(), tmp_ / "docs");
  EXPECT_EQ(fourth.WaitForExit(), 0);
  const std::string imported = "[MainForm.CommandLine]: import " + (tmp_ / "docs" / "Report.pdf").string();
  EXPECT_TRUE(testenv::WaitUntil([&] { return Log().find(imported) != std::string::npos; })) << Log();
  EXPECT_TRUE(first.Running());
}
