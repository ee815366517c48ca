#include "test_env.h"

#include <sys/wait.h>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace fs = std::filesystem;

namespace testenv {

fs::path SourceDir() { return TL_SOURCE_DIR; }
fs::path CorpusDir() { return TL_CORPUS_DIR; }
fs::path StageDir() { return TL_STAGE_DIR; }

fs::path Home() {
  const char* home = std::getenv("TURNLEAF_HOME");
  if (!home) throw std::runtime_error("TURNLEAF_HOME is not set");
  return home;
}

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "tl-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Make everything writable first so read-only fixtures do not block the removal.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(path_, ec);
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& file, const std::string& bytes) {
  if (file.has_parent_path()) fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + file.string());
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int RunCommand(const std::string& commandLine, std::string* output) {
  FILE* pipe = popen(commandLine.c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  int status = pclose(pipe);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveTool(const std::string& name) { return RunCommand("command -v " + name + " >/dev/null 2>&1") == 0; }

std::string PatternBytes(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  uint32_t x = 2463534242u + seed;
  for (char& c : bytes) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = static_cast<char>(x);
  }
  return bytes;
}

namespace {

using Clock = std::chrono::steady_clock;

Clock::duration WaitBound() {
  constexpr double kDefaultSeconds = 420;
  const char* text = std::getenv("TL_TEST_WAIT_BOUND");
  const std::string_view given = text ? text : "";
  double seconds = kDefaultSeconds;
  // Read as written, whatever the locale of the test.
  const auto [end, error] = std::from_chars(given.data(), given.data() + given.size(), seconds);
  if (given.empty() || error != std::errc() || end != given.data() + given.size() || !(seconds > 0) || seconds > 86400)
    seconds = kDefaultSeconds;
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Read by worker threads of a test as well: the deadline in clock ticks.
std::atomic<Clock::rep>& Deadline() {
  static std::atomic<Clock::rep> deadline{(Clock::now() + WaitBound()).time_since_epoch().count()};
  return deadline;
}

}  // namespace

void StartWaitBound() { Deadline() = (Clock::now() + WaitBound()).time_since_epoch().count(); }

Clock::time_point WaitDeadline() { return Clock::time_point(Clock::duration(Deadline().load())); }

std::chrono::milliseconds WaitTimeLeft() {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(WaitDeadline() - Clock::now());
  return std::max(left, std::chrono::milliseconds(0));
}

int WaitSecondsLeft() {
  return std::max(1, static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(WaitTimeLeft()).count()));
}

bool WaitUntil(const std::function<bool()>& done) {
  while (!done()) {
    if (Clock::now() >= WaitDeadline()) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace testenv
