// The built TurnleafPlayer run as a child process on the offscreen platform, with its temporary
// folder (TMPDIR) inside the test's folder so that what a run leaves there can be checked. A book is
// appended to a copy of the staged program as publishing does it.
//
// The player writes progress lines on standard output only while TURNLEAF_PLAYER_EXIT_AFTER_START
// is set: "1" closes its window right after playback starts, "load" closes it at the loader's first
// progress report, "0" keeps it open until a signal ends it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>

#include "child_process.h"
#include "judges.h"
#include "player_book.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace {

// A child process whose standard output is read line by line. Waits end at the test's bound on
// waiting, so that a hung player fails the test (saying what it wrote last) instead of hanging it.
class Child {
 public:
  Child(const fs::path& exe, const std::vector<std::string>& args, const std::vector<std::string>& env) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> argv{exe.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    // Everything the child needs is made before fork: after it, only exec-safe calls.
    std::vector<std::string> environment = testenv::ChildEnvironment(env);
    std::vector<char*> rawArgs = testenv::ExecArray(argv);
    std::vector<char*> rawEnv = testenv::ExecArray(environment);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::execve(rawArgs[0], rawArgs.data(), rawEnv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    fd_ = out[0];
  }
  ~Child() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) ::close(fd_);
  }

  // The next line, or false at the end of the output.
  bool ReadLine(std::string& line) {
    while (true) {
      const size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        all_.push_back(line);
        return true;
      }
      if (eof_) return false;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(testenv::WaitTimeLeft().count())) <= 0)
        throw std::runtime_error(
            "gave up at the test's bound on waiting for the next line of the program; it wrote:\n" + Written());
      char chunk[4096];
      const ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n <= 0)
        eof_ = true;
      else
        buffer_.append(chunk, static_cast<size_t>(n));
    }
  }
  // Reads lines until one starts with `key` + ": "; its value, or nothing at the end of the output.
  std::optional<std::string> WaitFor(const std::string& key) {
    std::string line;
    while (ReadLine(line))
      if (line.rfind(key + ": ", 0) == 0) return line.substr(key.size() + 2);
    return std::nullopt;
  }
  // Every line read to the end of the output, then the exit code (128 + n for a signal n).
  int Finish() {
    std::string line;
    while (ReadLine(line)) {
    }
    int status = 0;
    if (!testenv::WaitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }))
      throw std::runtime_error("gave up at the test's bound on waiting for the program to end; it wrote:\n" +
                               Written());
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  void Signal(int signal) { ::kill(pid_, signal); }
  pid_t Pid() const { return pid_; }
  const std::vector<std::string>& Lines() const { return all_; }
  std::string Written() const {
    std::string text;
    for (const std::string& line : all_) text += line + "\n";
    return text + buffer_;
  }
  bool Said(const std::string& key) const {
    for (const std::string& line : all_)
      if (line.rfind(key + ":", 0) == 0) return true;
    return false;
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string buffer_;
  bool eof_ = false;
  bool reaped_ = false;
  std::vector<std::string> all_;
};

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

class PlayerProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path staged = testenv::StageDir() / "TurnleafPlayer";
    ASSERT_TRUE(fs::exists(staged)) << staged;
    fs::create_directories(tmp_ / "bin");
    fs::create_directories(temp());
    fs::create_directories(tmp_ / "runtime");
    fs::permissions(tmp_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    program_ = tmp_ / "bin" / "MyBook";
    fs::copy_file(staged, program_);
    // Leaks that Qt's platform libraries keep until exit are not ours; the child is built with the
    // sanitizers when the tests are.
    // The player shows its book in Qt WebEngine, whose Chromium keeps a few objects to the end too.
    testenv::WriteFile(tmp_ / "lsan.supp",
                       "leak:libfontconfig.so\nleak:libglib-2.0.so\nleak:libdbus-1.so\nleak:libQt6WebEngineCore.so\n");
  }

  fs::path temp() const { return tmp_ / "tmp"; }

  std::vector<std::string> Env(const std::string& testSwitch) const {
    std::string lsan = "suppressions=" + (tmp_ / "lsan.supp").string() + ":print_suppressions=0";
    if (const char* outer = std::getenv("LSAN_OPTIONS"); outer && *outer) lsan = std::string(outer) + ":" + lsan;
    std::vector<std::string> env{"QT_QPA_PLATFORM=offscreen", "TMPDIR=" + temp().string(),
                                 "XDG_RUNTIME_DIR=" + (tmp_ / "runtime").string(), "LSAN_OPTIONS=" + lsan};
    if (!testSwitch.empty()) env.push_back("TURNLEAF_PLAYER_EXIT_AFTER_START=" + testSwitch);
    return env;
  }

  // What is left in the temporary folder.
  std::vector<std::string> LeftInTemp() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(temp())) names.push_back(entry.path().filename().string());
    return names;
  }

  fs::path Rename(const std::string& name) {
    const fs::path to = program_.parent_path() / name;
    fs::rename(program_, to);
    program_ = to;
    return to;
  }

  testenv::TempDir tmp_;
  fs::path program_;
};

}  // namespace

TEST_F(PlayerProgramTest, UnpacksItsBookPlaysItAndLeavesNothingBehind) {
  const auto expected = playertest::AppendBook(program_, tmp_ / "work");
  Child player(program_, {}, Env("0"));
  EXPECT_EQ(player.WaitFor("title"), playertest::TBookOptions{}.title);
  const auto w = player.WaitFor("playing");
  ASSERT_TRUE(w) << Joined(player.Lines());
  const fs::path folder = *w;
  EXPECT_EQ(folder.parent_path(), temp());
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  auto tree = playertest::Tree(folder);
  // The player's own log holds the loader's lines.
  const std::string log = tree["files/Log/log1.txt"];
  for (const char* line : {"Finish SplitProjBg", "Finish SplitLanguageXMLs", "Finish SplitPages"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  EXPECT_NE(tree.erase("files/Log/log1.txt"), 0u);
  // Beside the book: the reader the player carries, the book's data scripts and its links for it.
  EXPECT_NE(tree.erase("files/res/other/bookdata.js"), 0u);
  EXPECT_NE(tree.erase("files/res/other/searchdata.js"), 0u);
  EXPECT_NE(tree.erase("files/res/other/bookstart.js"), 0u);
  EXPECT_NE(tree.erase("files/res/other/links.json"), 0u);
  EXPECT_GT(std::erase_if(tree, [](const auto& entry) { return entry.first.rfind("files/viewer/", 0) == 0; }), 0u);
  EXPECT_EQ(tree, expected);

  player.Signal(SIGTERM);
  EXPECT_EQ(player.Finish(), 0) << Joined(player.Lines());
  EXPECT_TRUE(player.Said("closed"));
  EXPECT_EQ(LeftInTemp(), std::vector<std::string>{});
}

TEST_F(PlayerProgramTest, TheTestSwitchClosesRightAfterPlaybackStarts) {
  playertest::AppendBook(program_, tmp_ / "work");
  Child player(program_, {}, Env("1"));
  EXPECT_EQ(player.Finish(), 0) << Joined(player.Lines());
  EXPECT_TRUE(player.Said("title"));
  EXPECT_TRUE(player.Said("playing"));
  EXPECT_EQ(LeftInTemp(), std::vector<std::string>{});
}

TEST_F(PlayerProgramTest, AProgramWithoutABookEndsWithAnErrorAndNoFolder) {
  Child player(program_, {}, Env("1"));
  EXPECT_EQ(player.Finish(), 1) << Joined(player.Lines());
  EXPECT_TRUE(player.Said("error"));
  EXPECT_FALSE(player.Said("playing"));
  EXPECT_EQ(LeftInTemp(), std::vector<std::string>{});
}

TEST_F(PlayerProgramTest, ClosingInTheMiddleOfALongLoadEndsCleanly) {
  playertest::TBookOptions options;
  options.bigPages = 40;
  options.bigPageBytes = 1 << 20;
  playertest::AppendBook(program_, tmp_ / "work", options);
  Child player(program_, {}, Env("load"));
  EXPECT_EQ(player.Finish(), 0) << Joined(player.Lines());
  EXPECT_TRUE(player.Said("title"));
  EXPECT_FALSE(player.Said("playing"));
  EXPECT_TRUE(player.Said("closed"));
  EXPECT_EQ(LeftInTemp(), std::vector<std::string>{});
}

// A real X display that goes away while the book loads (a logout, a killed X server): Qt's X11 platform
// ends the program with exit(), which skips every destructor. The loader is still stopped and the
// working folder deleted, and nothing is written anywhere else.
// An X server of our own for one test (the first free display number from 150 on), and the player's
// environment on it.
class OwnDisplay {
 public:
  OwnDisplay() {
    display_ = 150 + static_cast<int>(::getpid() % 200);
    while (fs::exists(Socket()) || fs::exists("/tmp/.X" + std::to_string(display_) + "-lock")) ++display_;
    server_ = std::make_unique<Child>(
        "/usr/bin/Xvfb", std::vector<std::string>{Name(), "-nolisten", "tcp", "-screen", "0", "1024x768x24"},
        std::vector<std::string>{});
    testenv::WaitUntil([this] { return fs::exists(Socket()); });
  }
  bool Up() const { return fs::exists(Socket()); }
  std::string Name() const { return ":" + std::to_string(display_); }
  Child& Server() { return *server_; }
  // The player's environment, moved onto this display.
  std::vector<std::string> On(std::vector<std::string> env) const {
    env[0] = "QT_QPA_PLATFORM=xcb";
    env.push_back("DISPLAY=" + Name());
    // libxkbcommon-x11 hands strndup a name that is not zero-terminated (it stops at the length), which
    // the strict string checks of the sanitizer build report; that library is not ours.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") +
                  "strict_string_checks=0");
    // Mesa's GL driver, which Qt's GLX support loads and unloads again when the display closes, leaves an
    // allocation that LeakSanitizer can no longer name at a clean end; the reader draws without GL.
    env.push_back("QT_XCB_GL_INTEGRATION=none");
    return env;
  }

 private:
  std::string Socket() const { return "/tmp/.X11-unix/X" + std::to_string(display_); }
  int display_ = 0;
  std::unique_ptr<Child> server_;
};

TEST_F(PlayerProgramTest, LosingTheDisplayInTheMiddleOfALoadLeavesNothingBehind) {
  ASSERT_TRUE(fs::exists("/usr/bin/Xvfb")) << "Xvfb is installed by scripts/setup";
  playertest::TBookOptions options;
  options.bigPages = 60;
  options.bigPageBytes = 1 << 20;
  playertest::AppendBook(program_, tmp_ / "work", options);

  OwnDisplay display;
  ASSERT_TRUE(display.Up());
  Child player(program_, {}, display.On(Env("0")));
  ASSERT_TRUE(player.WaitFor("title")) << Joined(player.Lines());
  display.Server().Signal(SIGKILL);
  display.Server().Finish();
  const int code = player.Finish();
  EXPECT_NE(code, 0) << Joined(player.Lines());
  EXPECT_LT(code, 128) << "ended by a signal\n" << Joined(player.Lines());
  EXPECT_TRUE(player.Said("closed")) << Joined(player.Lines());
  EXPECT_EQ(LeftInTemp(), std::vector<std::string>{});
}

// A window destroyed from outside (by the window manager or another program, not closed) ends the
// player as a close does: it ends with 0 and leaves no folder behind.
TEST_F(PlayerProgramTest, AWindowDestroyedFromOutsideEndsThePlayerAndItsFolder) {
  ASSERT_TRUE(fs::exists("/usr/bin/Xvfb")) << "Xvfb is installed by scripts/setup";
  playertest::AppendBook(program_, tmp_ / "work", {});
  OwnDisplay display;
  ASSERT_TRUE(display.Up());
  Child player(program_, {}, display.On(Env("0")));
  ASSERT_TRUE(player.WaitFor("playing")) << Joined(player.Lines());
  // The player's shown window, found by its process, destroyed without a word to its program.
  std::string id;
  testenv::WaitUntil([&] {
    const testenv::JudgeResult found = testenv::RunJudge({"env", "DISPLAY=" + display.Name(), "xdotool", "search",
                                                          "--onlyvisible", "--pid", std::to_string(player.Pid())});
    id = found.exitCode == 0 ? found.out.substr(0, found.out.find('\n')) : std::string();
    return !id.empty();
  });
  ASSERT_FALSE(id.empty()) << "no window of the player";
  const testenv::JudgeResult closed =
      testenv::RunJudge({"env", "DISPLAY=" + display.Name(), "xdotool", "windowclose", id});
  ASSERT_EQ(closed.exitCode, 0) << closed.Output();
  EXPECT_EQ(player.Finish(), 0) << Joined(player.Lines());
  EXPECT_TRUE(player.Said("closed")) << Joined(player.Lines());
  EXPECT_EQ(LeftInTemp(), std::vector<std::string>{});
}

// One test for every screensaver start, so no two of them run at once and meet on the one lock.
TEST_F(PlayerProgramTest, AsAScreenSaverOnlySlashSPlaysAndOnlyOnce) {
  playertest::AppendBook(program_, tmp_ / "work");
  const fs::path saver = Rename("MyBook.scr");

  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"/c"}, {"/C:1234"}, {"/p", "5678"}}) {
    Child quiet(saver, args, Env("1"));
    EXPECT_EQ(quiet.Finish(), 0);
    EXPECT_EQ(quiet.Lines(), std::vector<std::string>{}) << (args.empty() ? "" : args[0]);
    EXPECT_EQ(LeftInTemp(), std::vector<std::string>{});
  }

  {
    Child once(saver, {"/s"}, Env("1"));
    EXPECT_EQ(once.Finish(), 0) << Joined(once.Lines());
    EXPECT_TRUE(once.Said("playing")) << Joined(once.Lines());
  }

  Child first(saver, {"/S"}, Env("0"));
  ASSERT_TRUE(first.WaitFor("playing")) << Joined(first.Lines());
  {
    Child second(saver, {"/S"}, Env("1"));
    EXPECT_EQ(second.Finish(), 0);
    EXPECT_EQ(second.Lines(), std::vector<std::string>{});
  }
  EXPECT_EQ(LeftInTemp().size(), 1u);  // the first one's folder only
  first.Signal(SIGTERM);
  EXPECT_EQ(first.Finish(), 0) << Joined(first.Lines());
  EXPECT_EQ(LeftInTemp(), std::vector<std::string>{});

  // The lock went with the first: a new start plays again.
  Child again(saver, {"/S"}, Env("1"));
  EXPECT_EQ(again.Finish(), 0);
  EXPECT_TRUE(again.Said("playing")) << Joined(again.Lines());
}
