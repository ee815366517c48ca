#include "production/ConverterRuns.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

pid_t Spawn(const std::vector<std::string>& argv, platform::ProcessResult& result) {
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
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  // Its own process group, so that killing it also ends whatever it started.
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
  const int rc = ::posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    result.error = std::string("cannot start \"") + argv[0] + "\": " + std::strerror(rc);
    return -1;
  }
  result.started = true;
  return pid;
}

void KillGroup(pid_t pid) {
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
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

TConverterRuns::TConverterRuns() : cancelFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

TConverterRuns::~TConverterRuns() {
  Cancel();
  if (cancelFd_ >= 0) ::close(cancelFd_);
}

bool TConverterRuns::IsCancelled() const {
  std::lock_guard<std::mutex> guard(lock_);
  return cancelled_;
}

void TConverterRuns::Cancel() {
  std::lock_guard<std::mutex> guard(lock_);
  cancelled_ = true;
  for (pid_t pid : running_) KillGroup(pid);
  if (cancelFd_ >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(cancelFd_, &one, sizeof one);
  }
}

TConverterRunResult TConverterRuns::Run(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) {
  TConverterRunResult run;
  pid_t pid;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (cancelled_) {
      run.cancelled = true;
      run.process.error = "cancelled";
      return run;
    }
    pid = Spawn(argv, run.process);
    if (pid < 0) return run;
    running_.push_back(pid);
  }

  // Wait for the end, a cancel or the time limit. A pidfd wakes exactly when the child ends; without
  // one (an old kernel) the child is polled.
  const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  const auto deadline = Clock::now() + timeout;
  bool killed = false;
  auto pause = std::chrono::milliseconds(1);
  while (!HasEnded(pid)) {
    const auto now = Clock::now();
    if (!killed && (now >= deadline || IsCancelled())) {
      std::lock_guard<std::mutex> guard(lock_);  // the child is not reaped yet: its id is still ours
      KillGroup(pid);
      killed = true;
      run.process.timedOut = !cancelled_;
      run.cancelled = cancelled_;
      continue;
    }
    const auto left = killed ? std::chrono::milliseconds(50)
                             : std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) +
                                   std::chrono::milliseconds(1);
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
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    running_.erase(std::remove(running_.begin(), running_.end(), pid), running_.end());
    if (!killed && cancelled_) run.cancelled = true;  // ended by the kill of Cancel()
  }
  if (WIFEXITED(status)) {
    run.process.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    run.process.signalled = true;
    run.process.signal = WTERMSIG(status);
  }
  return run;
}
