#pragma once
// Running outside programs without a shell: the program and its arguments are an argv vector, so no
// text from a file or a user can change what is run. Standard input and output go to /dev/null.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

struct ProcessResult {
  bool started = false;    // false: the program could not be started (missing, not executable)
  int exitCode = -1;       // the exit code when the program ended by itself
  bool timedOut = false;   // still running when the time was up
  bool signalled = false;  // ended by a signal (also after being killed on timeout)
  int signal = 0;
  std::string error;       // why it did not start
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

// Starts argv[0] without waiting for it; it is reaped in the background when it ends. True when started.
bool StartDetached(const std::vector<std::string>& argv);

}  // namespace platform
