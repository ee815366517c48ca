#pragma once
// One running screensaver per user. The lock is a listening socket in Linux's abstract socket
// namespace named after the screensaver's mutex ("DorvaneScreenSaver"), the user id and the user's
// runtime folder (XDG_RUNTIME_DIR, one per user; programs given a folder of their own, as tests are,
// lock apart): binding it is atomic, it leaves no file behind, and the kernel releases it when the
// holder ends, however it ends.
#include <string>
#include <utility>

namespace player {

constexpr const char* kScreenSaverMutexName = "DorvaneScreenSaver";

class TScreenSaverLock {
 public:
  // name: the lock's name (tests use names of their own); by default LockName().
  explicit TScreenSaverLock(std::string name = LockName()) : name_(std::move(name)) {}
  ~TScreenSaverLock() { Release(); }
  TScreenSaverLock(const TScreenSaverLock&) = delete;
  TScreenSaverLock& operator=(const TScreenSaverLock&) = delete;

  // True when this process now holds the lock; false when another holds it (or it cannot be made).
  bool Acquire();
  void Release();
  bool Held() const { return fd_ >= 0; }

  // The socket's name without the leading zero byte of the abstract namespace.
  static std::string LockName();

 private:
  std::string name_;
  int fd_ = -1;
};

}  // namespace player
