#include "model/NymLog.h"

#include <cstdio>
#include <mutex>

#include "platform/files.h"
#include "platform/program_folder.h"

namespace fs = std::filesystem;

TNymLog* AppLog = nullptr;

namespace {
// Every thread writes through the same log; one line is one open-append-close under this lock, so
// concurrent lines never interleave.
std::mutex writeLock;
}  // namespace

TNymLog::TNymLog(const fs::path& fileName) : fileName_(fileName) {
  if (!platform::FileExists(fileName_)) {
    if (FILE* f = std::fopen(fileName_.c_str(), "wb")) std::fclose(f);
  }
}

std::string FormatLogLine(const std::tm& t, const std::string& text, bool isError) {
  char stamp[80];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  return std::string(stamp) + (isError ? "  " : "    ") + text;
}

void TNymLog::WriteLine(const std::string& text, bool isError) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The text is written as it is: a line that names a stored path ("res\other\") converts that path
  // itself (platform::ToSlashes), since a backslash elsewhere (an escape in a script's error) is text.
  std::string line = FormatLogLine(local, text, isError) + "\r\n";

  std::lock_guard lock(writeLock);
  // A log write never fails the operation it reports on: a log file deleted during the run is made
  // again by the append, and a line that cannot be written at all (the folder gone, a full disk) is
  // dropped.
  FILE* f = std::fopen(fileName_.c_str(), "ab");
  if (!f) return;
  std::fwrite(line.data(), 1, line.size(), f);
  std::fclose(f);
}

void TNymLog::Log(const std::string& text) { WriteLine(text, false); }
void TNymLog::LogError(const std::string& text) { WriteLine(text, true); }

void WriteLog(const std::string& text) {
  if (AppLog) AppLog->Log(text);
}

void RotateLogs(const fs::path& logFolder) {
  for (int n = 10; n >= 1; --n) {
    fs::path file = logFolder / ("log" + std::to_string(n) + ".txt");
    if (!platform::FileExists(file)) continue;
    if (n == 10)
      platform::DeleteFileAt(file);
    else
      platform::RenameNoReplace(file, logFolder / ("log" + std::to_string(n + 1) + ".txt"));
  }
}

void InitializeAppLog() {
  FinalizeAppLog();
  fs::path folder = platform::StateFolder(platform::StateFolderKind::Log) / "Log";
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) fs::create_directory(folder, ec);
  RotateLogs(folder);
  if (fs::is_directory(folder, ec)) AppLog = new TNymLog(folder / "log1.txt");
}

void FinalizeAppLog() {
  delete AppLog;
  AppLog = nullptr;
}
