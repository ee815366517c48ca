#include "player/ScreenSaverLock.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>

namespace player {

std::string TScreenSaverLock::LockName() {
  std::string name = std::string(kScreenSaverMutexName) + "-" + std::to_string(::getuid());
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) {
    // libstdc++ hashes bytes with a fixed seed: every process of the program gives the same name.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx",
                  static_cast<unsigned long long>(std::hash<std::string_view>{}(std::string_view(runtime))));
    name += std::string("-") + hex;
  }
  return name;
}

bool TScreenSaverLock::Acquire() {
  if (fd_ >= 0) return true;
  const std::string& name = name_;
  if (name.empty() || name.size() + 1 > sizeof(sockaddr_un::sun_path)) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path[0] stays 0: the abstract namespace.
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void TScreenSaverLock::Release() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

}  // namespace player
