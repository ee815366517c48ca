#pragma once
// Running outside programs without a shell: the program and its arguments are an argv vector, so no
// text from a file or a user can change what is run. Standard input and output go to /dev/null.
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

struct ProcessResult {
  bool started = false;    // false: the program could not be started (missing, not executable)
  int exitCode = -1;       // the exit code when the program ended by itself
  bool timedOut = false;   // still running when the time was up
  bool signalled = false;  // ended by a signal (also after being killed on timeout)
  int signal = 0;
  std::string error;  // why it did not start
};

struct ProcessOptions {
  std::filesystem::path workingFolder;  // empty: the current one
  // On timeout: true kills the program (and what it started) and reaps it; false leaves it running
  // and reaps it in the background when it ends.
  bool killOnTimeout = true;
};

// Runs argv[0] (searched on PATH when it holds no "/") and waits at most `timeout` for it to end.
ProcessResult RunProcess(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                         const ProcessOptions& options = {});

// Programs run side by side that can all be ended at once: a Cancel must stop the runs in progress
// instead of waiting up to their time limit.
//
// Each Run() starts the program the way RunProcess does and waits for it on the calling thread.
// Cancel() kills every run in progress (with what it started) and makes later runs return at once
// without starting anything; their results say `cancelled`.
class ProcessGroupRunner {
 public:
  struct Result {
    ProcessResult process;
    bool cancelled = false;  // ended (or never started) because of Cancel()
    bool stopped = false;    // killed because OnLine asked for it (RunReadingLines)
  };

  ProcessGroupRunner();
  ~ProcessGroupRunner();
  ProcessGroupRunner(const ProcessGroupRunner&) = delete;
  ProcessGroupRunner& operator=(const ProcessGroupRunner&) = delete;

  // Any thread. Waits at most `timeout` for the program to end.
  Result Run(const std::vector<std::string>& argv, std::chrono::milliseconds timeout);
  // Any thread. Runs the program with its standard output on a terminal of its own, so that it writes
  // each line as it is made (a pipe where no terminal can be had), and reads it line by line: OnLine
  // gets each line without its CR LF or LF (a last piece without a line end is dropped), and the
  // program is killed when it returns false. A program that writes no line for `Quiet` counts as
  // hanging: it is killed and timedOut is set (through a pipe the lines come only at the end, so there
  // Quiet bounds the whole run).
  Result RunReadingLines(const std::vector<std::string>& argv, std::chrono::milliseconds Quiet,
                         const std::function<bool(const std::string&)>& OnLine);
  // Any thread. Kills every program still running and refuses new runs.
  void Cancel();
  bool IsCancelled() const;

 private:
  mutable std::mutex lock_;
  bool cancelled_ = false;
  int cancelFd_ = -1;         // an eventfd that becomes readable on Cancel()
  std::vector<int> running_;  // process ids not yet reaped
};

// Starts argv[0] without waiting for it; it is reaped in the background when it ends. True when started.
bool StartDetached(const std::vector<std::string>& argv);

}  // namespace platform
