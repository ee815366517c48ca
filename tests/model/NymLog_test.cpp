#include <gtest/gtest.h>

#include <regex>
#include <thread>
#include <vector>

#include "model/NymLog.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace {
fs::path LogFolder() { return testenv::Home() / "Log"; }
fs::path LogFile(int n) { return LogFolder() / ("log" + std::to_string(n) + ".txt"); }

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FinalizeAppLog();
    std::error_code ec;
    fs::remove_all(LogFolder(), ec);
  }
  void TearDown() override { FinalizeAppLog(); }
};
}  // namespace

TEST_F(LogTest, RotationWithAllTenLogs) {
  for (int n = 1; n <= 10; ++n) testenv::WriteFile(LogFile(n), "run " + std::to_string(n));
  InitializeAppLog();
  ASSERT_NE(AppLog, nullptr);
  EXPECT_EQ(AppLog->FileName(), LogFile(1));
  EXPECT_EQ(testenv::ReadFile(LogFile(1)), "");
  for (int n = 2; n <= 10; ++n) EXPECT_EQ(testenv::ReadFile(LogFile(n)), "run " + std::to_string(n - 1)) << n;
  EXPECT_FALSE(fs::exists(LogFile(11)));
}

TEST_F(LogTest, RotationWithGaps) {
  testenv::WriteFile(LogFile(1), "one");
  testenv::WriteFile(LogFile(3), "three");
  InitializeAppLog();
  EXPECT_EQ(testenv::ReadFile(LogFile(1)), "");
  EXPECT_EQ(testenv::ReadFile(LogFile(2)), "one");
  EXPECT_FALSE(fs::exists(LogFile(3)));
  EXPECT_EQ(testenv::ReadFile(LogFile(4)), "three");
  EXPECT_EQ(platform::ListFolder(LogFolder()).size(), 3u);
}

TEST_F(LogTest, RotationWithoutLogFolderCreatesIt) {
  InitializeAppLog();
  ASSERT_NE(AppLog, nullptr);
  EXPECT_TRUE(platform::FileExists(LogFile(1)));
  EXPECT_EQ(platform::ListFolder(LogFolder()).size(), 1u);
}

TEST_F(LogTest, LineFormatExactBytes) {
  std::tm t{};
  t.tm_year = 2012 - 1900;
  t.tm_mon = 1;
  t.tm_mday = 3;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 7;
  EXPECT_EQ(FormatLogLine(t, "abc", false), "2012-02-03 09:05:07    abc");
  EXPECT_EQ(FormatLogLine(t, "abc", true), "2012-02-03 09:05:07  abc");

  InitializeAppLog();
  AppLog->Log("abc");
  AppLog->Trace("never written");
  AppLog->LogError("bad \xC3\xA4");
  WriteLog("via WriteLog");
  std::string text = testenv::ReadFile(LogFile(1));
  std::regex expected(
      "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d    abc\r\n"
      "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  bad \xC3\xA4\r\n"
      "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d    via WriteLog\r\n");
  EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

// A line keeps every character of its text; only a stored path put into it is written with "/".
TEST_F(LogTest, BackslashesStayExceptInTheStoredPathsALineNames) {
  const std::string outputFolder = "/home/u/Vemra Output\\magazine\\files\\";
  const struct {
    std::string written, read;
  } cases[] = {
      {"[WebMovieHost]: script error: unexpected token '\\u00e9' in \"a\\tb\" (x.js:3)",
       "[WebMovieHost]: script error: unexpected token '\\u00e9' in \"a\\tb\" (x.js:3)"},
      {"[ApplyProjectToBook]: the zoom steps \"1\\2\" end in no number; largest zoom kept",
       "[ApplyProjectToBook]: the zoom steps \"1\\2\" end in no number; largest zoom kept"},
      {"BasePath:" + platform::ToSlashes(outputFolder), "BasePath:/home/u/Vemra Output/magazine/files/"},
      {"Import Other File:" + platform::ToSlashes("/home/u/a b.png"), "Import Other File:/home/u/a b.png"},
  };
  InitializeAppLog();
  for (const auto& c : cases) WriteLog(c.written);
  std::vector<std::string> lines;
  const std::string text = testenv::ReadFile(LogFile(1));
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << text;
    lines.push_back(text.substr(at + 23, end - at - 23));  // after the time and four blanks
    at = end + 2;
  }
  ASSERT_EQ(lines.size(), std::size(cases)) << text;
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], cases[i].read);
}

TEST_F(LogTest, TraceNeverTouchesTheFile) {
  TNymLog log(testenv::Home() / "trace.txt");
  EXPECT_EQ(platform::FileSize(testenv::Home() / "trace.txt"), 0u);
  log.Trace("step");
  EXPECT_EQ(platform::FileSize(testenv::Home() / "trace.txt"), 0u);
}

TEST_F(LogTest, TwoThreadsLeaveWholeLines) {
  InitializeAppLog();
  auto writer = [](const std::string& who) {
    for (int i = 0; i < 1000; ++i) AppLog->Log(who + " line " + std::to_string(i));
  };
  std::thread a(writer, "first");
  std::thread b(writer, "second");
  a.join();
  b.join();
  std::string text = testenv::ReadFile(LogFile(1));
  std::regex line("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d    (first|second) line (\\d+)");
  size_t start = 0, count = 0;
  int nextFirst = 0, nextSecond = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "unterminated last line";
    std::smatch m;
    std::string one = text.substr(start, end - start);
    ASSERT_TRUE(std::regex_match(one, m, line)) << one;
    int& next = m[1] == "first" ? nextFirst : nextSecond;
    EXPECT_EQ(std::stoi(m[2]), next++);
    ++count;
    start = end + 2;
  }
  EXPECT_EQ(count, 2000u);
}

TEST_F(LogTest, AVanishedLogNeverFailsTheCaller) {
  InitializeAppLog();
  // Deleted by the user or a cleaner: the file comes back with the line.
  fs::remove(LogFile(1));
  EXPECT_NO_THROW(AppLog->Log("after the cleaner"));
  EXPECT_NO_THROW(AppLog->LogError("an error line"));
  const std::string text = testenv::ReadFile(LogFile(1));
  EXPECT_NE(text.find("    after the cleaner\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  an error line\r\n"), std::string::npos) << text;

  // The whole folder gone: the line is dropped, nothing raises, nothing is made elsewhere.
  fs::remove_all(LogFolder());
  EXPECT_NO_THROW(AppLog->Log("dropped"));
  EXPECT_NO_THROW(WriteLog("dropped too"));
  EXPECT_FALSE(fs::exists(LogFolder()));

  FinalizeAppLog();
  EXPECT_NO_THROW(WriteLog("nobody listens"));
}
