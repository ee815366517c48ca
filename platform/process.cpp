#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

extern char** environ;

namespace platform {

namespace {

// A child left running is waited for by a detached thread, so it never stays a zombie.
void ReapInBackground(pid_t pid) {
  std::thread([pid] {
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

void Decode(int status, ProcessResult& result) {
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signalled = true;
    result.signal = WTERMSIG(status);
  }
}

// OutputFd, when not -1, becomes the child's standard output.
pid_t Spawn(const std::vector<std::string>& argv, const ProcessOptions& options, ProcessResult& result,
            int outputFd = -1) {
  if (argv.empty() || argv[0].empty()) {
    result.error = "no program given";
    return -1;
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (outputFd >= 0)
    posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);  // no file of ours leaks into the child
  if (!options.workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.workingFolder.c_str());

  // Its own process group, so a timeout also ends whatever the program started.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = -1;
  int rc = ::posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    result.error = std::string("cannot start \"") + argv[0] + "\": " + std::strerror(rc);
    return -1;
  }
  result.started = true;
  return pid;
}

// Kills the program and its process group.
void KillGroup(pid_t pid) {
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
}

void Reap(pid_t pid, int& status) {
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// True once the child has ended (it stays a zombie until reaped, so its id cannot be reused meanwhile).
bool HasEnded(pid_t pid) {
  siginfo_t info{};
  for (;;) {
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0) return info.si_pid == pid;
    if (errno != EINTR) return true;  // nothing left to wait for
  }
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                         const ProcessOptions& options) {
  ProcessResult result;
  pid_t pid = Spawn(argv, options, result);
  if (pid < 0) return result;

  auto deadline = std::chrono::steady_clock::now() + timeout;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    int status = 0;
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      Decode(status, result);
      return result;
    }
    if (done < 0 && errno != EINTR) {
      result.error = std::string("waiting failed: ") + std::strerror(errno);
      return result;
    }
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) break;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    if (pause < std::chrono::milliseconds(50)) pause *= 2;
  }

  result.timedOut = true;
  if (!options.killOnTimeout) {
    ReapInBackground(pid);
    return result;
  }
  KillGroup(pid);
  int status = 0;
  Reap(pid, status);
  Decode(status, result);
  return result;
}

ProcessGroupRunner::ProcessGroupRunner() : cancelFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ProcessGroupRunner::~ProcessGroupRunner() {
  Cancel();
  if (cancelFd_ >= 0) ::close(cancelFd_);
}

bool ProcessGroupRunner::IsCancelled() const {
  std::lock_guard<std::mutex> guard(lock_);
  return cancelled_;
}

void ProcessGroupRunner::Cancel() {
  std::lock_guard<std::mutex> guard(lock_);
  cancelled_ = true;
  for (pid_t pid : running_) KillGroup(pid);
  if (cancelFd_ >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(cancelFd_, &one, sizeof one);
  }
}

ProcessGroupRunner::Result ProcessGroupRunner::Run(const std::vector<std::string>& argv,
                                                   std::chrono::milliseconds timeout) {
  Result run;
  pid_t pid;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (cancelled_) {
      run.cancelled = true;
      run.process.error = "cancelled";
      return run;
    }
    pid = Spawn(argv, ProcessOptions{}, run.process);
    if (pid < 0) return run;
    running_.push_back(pid);
  }

  // Wait for the end, a cancel or the time limit. A pidfd wakes exactly when the child ends; without
  // one (an old kernel) the child is polled.
  const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool killed = false;
  auto pause = std::chrono::milliseconds(1);
  while (!HasEnded(pid)) {
    const auto now = std::chrono::steady_clock::now();
    if (!killed && (now >= deadline || IsCancelled())) {
      std::lock_guard<std::mutex> guard(lock_);  // the child is not reaped yet: its id is still ours
      KillGroup(pid);
      killed = true;
      run.process.timedOut = !cancelled_;
      run.cancelled = cancelled_;
      continue;
    }
    const auto left =
        killed ? std::chrono::milliseconds(50)
               : std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) + std::chrono::milliseconds(1);
    if (pidFd >= 0) {
      pollfd fds[2] = {{pidFd, POLLIN, 0}, {cancelFd_, POLLIN, 0}};
      ::poll(fds, killed || cancelFd_ < 0 ? 1 : 2, static_cast<int>(std::min<int64_t>(left.count(), 1000)));
    } else {
      std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(pause, left));
      if (pause < std::chrono::milliseconds(20)) pause *= 2;
    }
  }
  if (pidFd >= 0) ::close(pidFd);

  int status = 0;
  {
    std::lock_guard<std::mutex> guard(lock_);
    Reap(pid, status);
    running_.erase(std::remove(running_.begin(), running_.end(), pid), running_.end());
    if (!killed && cancelled_) run.cancelled = true;  // ended by the kill of Cancel()
  }
  Decode(status, run.process);
  return run;
}

ProcessGroupRunner::Result ProcessGroupRunner::RunReadingLines(const std::vector<std::string>& argv,
                                                               std::chrono::milliseconds quiet,
                                                               const std::function<bool(const std::string&)>& onLine) {
  Result run;
  // A terminal, not a pipe: programs buffer what they write to a pipe until they end, but hand each
  // line to a terminal as soon as it is complete.
  int readFd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  int writeFd = -1;
  char name[128];
  if (readFd >= 0 && ::grantpt(readFd) == 0 && ::unlockpt(readFd) == 0 && ::ptsname_r(readFd, name, sizeof name) == 0)
    writeFd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (writeFd >= 0) {
    termios mode{};
    if (::tcgetattr(writeFd, &mode) == 0) {
      ::cfmakeraw(&mode);  // no echo, no line-end translation
      ::tcsetattr(writeFd, TCSANOW, &mode);
    }
  } else {
    // No terminal to be had (a container without them): a pipe still gives every line, only later.
    if (readFd >= 0) ::close(readFd);
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
      run.process.error = std::string("no pipe for the output: ") + std::strerror(errno);
      return run;
    }
    readFd = pipeFds[0];
    writeFd = pipeFds[1];
  }
  pid_t pid;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (cancelled_) {
      ::close(readFd);
      ::close(writeFd);
      run.cancelled = true;
      run.process.error = "cancelled";
      return run;
    }
    pid = Spawn(argv, ProcessOptions{}, run.process, writeFd);
    ::close(writeFd);
    if (pid < 0) {
      ::close(readFd);
      return run;
    }
    running_.push_back(pid);
  }

  bool killed = false;
  auto kill = [&] {
    std::lock_guard<std::mutex> guard(lock_);  // the child is not reaped yet: its id is still ours
    KillGroup(pid);
    killed = true;
    if (cancelled_) run.cancelled = true;
  };
  std::string pending;
  auto lastLine = std::chrono::steady_clock::now();
  char buffer[4096];
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (!killed && IsCancelled()) kill();
    if (!killed && now - lastLine >= quiet) {
      kill();
      run.process.timedOut = !run.cancelled;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(quiet - (now - lastLine));
    pollfd fds[2] = {{readFd, POLLIN, 0}, {cancelFd_, POLLIN, 0}};
    const int waitMs = killed ? 50 : static_cast<int>(std::clamp<int64_t>(left.count() + 1, 1, 1000));
    ::poll(fds, killed || cancelFd_ < 0 ? 1 : 2, waitMs);
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    const ssize_t got = ::read(readFd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // Every writer has closed its end (a terminal says so with EIO): the program has ended, or closed
    // its output.
    if (got <= 0) break;
    pending.append(buffer, static_cast<size_t>(got));
    size_t start = 0;
    for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
      lastLine = std::chrono::steady_clock::now();
      std::string line = pending.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!killed && !onLine(line)) {
        kill();
        run.stopped = !run.cancelled;
      }
    }
    pending.erase(0, start);
    // A program that writes without ever ending a line must not grow this buffer without bound.
    if (pending.size() > 65536) pending.clear();
  }
  ::close(readFd);
  // The output is closed; the program itself may still run (or have left a child holding the pipe):
  // it gets the rest of the quiet time to end.
  const auto deadline = std::chrono::steady_clock::now() + quiet;
  while (!HasEnded(pid)) {
    if (!killed && (std::chrono::steady_clock::now() >= deadline || IsCancelled())) {
      kill();
      run.process.timedOut = !run.cancelled;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  int status = 0;
  {
    std::lock_guard<std::mutex> guard(lock_);
    Reap(pid, status);
    running_.erase(std::remove(running_.begin(), running_.end(), pid), running_.end());
    if (!killed && cancelled_) run.cancelled = true;
  }
  Decode(status, run.process);
  return run;
}

bool StartDetached(const std::vector<std::string>& argv) {
  ProcessOptions options;
  options.killOnTimeout = false;
  ProcessResult result = RunProcess(argv, std::chrono::milliseconds(0), options);
  return result.started;
}

}  // namespace platform
