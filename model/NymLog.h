#pragma once
// The program's diagnostic log: Log/log1.txt in the program folder, the nine older runs kept as
// log2.txt .. log10.txt. Each line is "YYYY-MM-DD HH:NN:SS", four spaces (two for errors) and the text,
// ended by CR LF; the file is opened and closed for every line so each line is on disk when the call
// returns. Nothing reads the log back: it is for support only, so a line that cannot be written is
// dropped and never fails the caller.
#include <ctime>
#include <filesystem>
#include <string>

class TNymLog {
 public:
  // Keeps the name; creates the file empty when it does not exist.
  explicit TNymLog(const std::filesystem::path& fileName);

  void Log(const std::string& text);       // an ordinary line
  void LogError(const std::string& text);  // an error line
  void Trace(const std::string&) {}        // step-by-step traces are not written

  const std::filesystem::path& FileName() const { return fileName_; }

 private:
  void WriteLine(const std::string& text, bool isError);
  std::filesystem::path fileName_;
};

// The one global log, or null when the Log folder could not be made.
extern TNymLog* AppLog;

// TNymLog::Log on AppLog when it exists.
void WriteLog(const std::string& text);

// Keeps the last ten logs of `logFolder`: deletes log10.txt, moves every logN.txt to logN+1.txt
// (never onto an existing file). Failures are skipped.
void RotateLogs(const std::filesystem::path& logFolder);

// Program start: makes <program folder>/Log, rotates, and creates AppLog on a fresh log1.txt.
// Calling it again replaces AppLog (tests use a new program folder each time).
void InitializeAppLog();
// Program end: frees AppLog.
void FinalizeAppLog();

// One line as written, without the line end: the time, the separator and the text.
std::string FormatLogLine(const std::tm& localTime, const std::string& text, bool isError);
