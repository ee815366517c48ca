#pragma once
// Helpers every test program shares.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace testenv {

// Folder of the source tree, of the repository's test corpus and of the staged binaries.
std::filesystem::path SourceDir();
std::filesystem::path CorpusDir();
std::filesystem::path StageDir();

// The program folder of the running test case (TURNLEAF_HOME, fresh and empty for every case).
std::filesystem::path Home();

// A fresh, empty folder that is removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& file);
void WriteFile(const std::filesystem::path& file, const std::string& bytes);

// `size` bytes of a fixed pseudo-random pattern (xorshift): the same seed gives the same bytes, any
// other seed other bytes; for file contents that must survive a copy or a container byte for byte.
std::string PatternBytes(size_t size, uint32_t seed);

// Runs a shell command line (test code only, with fixed arguments) and returns its exit code;
// its standard output is placed in *output when given.
int RunCommand(const std::string& commandLine, std::string* output = nullptr);

// True when the named program is on PATH.
bool HaveTool(const std::string& name);

// Every wait of a test case for an event it needs ends at one bound: TL_TEST_WAIT_BOUND seconds (420
// unless set) after the case began, below ctest's limit on a test, so a case that gives up still says
// what it waited for. The bound only stops a program that hangs; it is never a measured time.
// The test entry starts it again as each case begins.
void StartWaitBound();
std::chrono::steady_clock::time_point WaitDeadline();
// What is left of the bound (zero once it has passed).
std::chrono::milliseconds WaitTimeLeft();
// Whole seconds left of the bound, at least 1: for programs and scripts a test starts.
int WaitSecondsLeft();
// Looks at `done` every few milliseconds until it returns true or the bound has passed; returns its
// last answer. For waits outside an event loop (child processes, worker threads, files).
bool WaitUntil(const std::function<bool()>& done);

}  // namespace testenv
