#include "platform/program_folder.h"

#include <unistd.h>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <system_error>

#include "platform/user_folders.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

const char* Home() {
  const char* home = std::getenv("TURNLEAF_HOME");
  return home && *home ? home : nullptr;
}

bool HoldsDataFiles(const fs::path& folder) {
  std::error_code ec;
  return fs::is_directory(folder / "UILanguages", ec) && fs::is_directory(folder / "res", ec);
}

struct ExecutableLayout {
  fs::path exeFolder;
  fs::path dataFolder;
  bool userFolders = false;
};

ExecutableLayout DecideLayout(const fs::path& exeFolder) {
  ExecutableLayout l;
  l.exeFolder = exeFolder;
  const fs::path installed = exeFolder.parent_path() / "share" / "turnleaf";
  if (!HoldsDataFiles(exeFolder) && HoldsDataFiles(installed)) {
    l.dataFolder = installed;
    l.userFolders = true;
  } else {
    l.dataFolder = exeFolder;
    l.userFolders = exeFolder.empty() || ::access(exeFolder.c_str(), W_OK) != 0;
  }
  return l;
}

fs::path RealExecutableFolder() {
  std::error_code ec;
  auto exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

std::mutex layoutLock;
std::optional<ExecutableLayout> layout;

// Decided once: the executable does not move while it runs.
ExecutableLayout Layout() {
  std::lock_guard lock(layoutLock);
  if (!layout) layout = DecideLayout(RealExecutableFolder());
  return *layout;
}

// An XDG base folder: the variable when it holds an absolute path (relative ones are to be ignored),
// else the fallback under the home folder.
fs::path XdgBase(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  if (value && *value == '/') return fs::path(value);
  return HomeFolder() / fallback;
}

}  // namespace

fs::path ExecutablePath() {
  std::error_code ec;
  auto exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe;
}

fs::path ExecutableFolder() { return Layout().exeFolder; }

void UseExecutableFolder(const fs::path& folder) {
  std::lock_guard lock(layoutLock);
  layout = DecideLayout(folder.empty() ? RealExecutableFolder() : folder);
}

fs::path ProgramFolder() {
  if (const char* home = Home()) return fs::path(home);
  return Layout().dataFolder;
}

bool UsesUserStateFolders() { return !Home() && Layout().userFolders; }

namespace {

fs::path UserStateFolder(StateFolderKind kind) {
  switch (kind) {
    case StateFolderKind::Config:
      return XdgBase("XDG_CONFIG_HOME", ".config") / "turnleaf";
    case StateFolderKind::Log:
      return XdgBase("XDG_STATE_HOME", ".local/state") / "turnleaf";
    case StateFolderKind::Work:
    case StateFolderKind::Cache:
      return XdgBase("XDG_CACHE_HOME", ".cache") / "turnleaf";
    case StateFolderKind::Data:
      return XdgBase("XDG_DATA_HOME", ".local/share") / "turnleaf";
    case StateFolderKind::System:
      return XdgBase("XDG_DATA_HOME", ".local/share") / "turnleaf" / "system";
  }
  return XdgBase("XDG_CACHE_HOME", ".cache") / "turnleaf";
}

}  // namespace

fs::path StateFolder(StateFolderKind kind) {
  if (!UsesUserStateFolders()) return kind == StateFolderKind::System ? ProgramFolder() / "system" : ProgramFolder();
  const fs::path folder = UserStateFolder(kind);
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    fs::create_directories(folder, ec);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
  }
  return folder;
}

}  // namespace platform
