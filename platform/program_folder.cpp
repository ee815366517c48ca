#include "platform/program_folder.h"

#include <cstdlib>
#include <system_error>

namespace platform {

std::filesystem::path ExecutablePath() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe;
}

std::filesystem::path ExecutableFolder() { return ExecutablePath().parent_path(); }

std::filesystem::path ProgramFolder() {
  const char* home = std::getenv("TURNLEAF_HOME");
  if (home && *home) return std::filesystem::path(home);
  return ExecutableFolder();
}

}  // namespace platform
