#pragma once
// Converter processes that run side by side and can all be ended at once: the import's Cancel must
// stop the Ghostscript runs in progress instead of waiting up to their time limit.
//
// Each Run() starts the program the way RunHiddenAndWait does (argv without a shell, standard streams
// to /dev/null, its own process group, killed and reaped on timeout) and waits for it on the calling
// thread. Cancel() kills every run in progress (with what it started) and makes later runs return at
// once without starting anything; their results say `cancelled`.
//
// This is a small sibling of platform::RunProcess, which can only wait for one program to its end.
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "platform/process.h"

struct TConverterRunResult {
  platform::ProcessResult process;
  bool cancelled = false;  // ended (or never started) because of Cancel()
};

class TConverterRuns {
 public:
  TConverterRuns();
  ~TConverterRuns();
  TConverterRuns(const TConverterRuns&) = delete;
  TConverterRuns& operator=(const TConverterRuns&) = delete;

  // Any thread. Waits at most `timeout` for the program to end.
  TConverterRunResult Run(const std::vector<std::string>& Argv, std::chrono::milliseconds Timeout);
  // Any thread. Kills every program still running and refuses new runs.
  void Cancel();
  bool IsCancelled() const;

 private:
  mutable std::mutex lock_;
  bool cancelled_ = false;
  int cancelFd_ = -1;  // an eventfd that becomes readable on Cancel()
  std::vector<int> running_;  // process ids not yet reaped
};
