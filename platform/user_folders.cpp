/*
 * Finds a desktop folder by reading user-dirs.dirs from the configuration folder and resolving the
 * value of the wanted key against HomeFolder(). UserFolder() starts with the home folder as its
 * result and replaces it only for a value it can use, so an unreadable file or an absent key still
 * gives a path. The environment and the file are read again on each call; nothing is cached.
 */
#include "platform/user_folders.h"

#include <pwd.h>
#include <unistd.h>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

const char* KeyOf(UserFolderKind kind) {
  switch (kind) {
    case UserFolderKind::Desktop:
      return "XDG_DESKTOP_DIR";
    case UserFolderKind::Documents:
      return "XDG_DOCUMENTS_DIR";
    case UserFolderKind::Download:
      return "XDG_DOWNLOAD_DIR";
    case UserFolderKind::Music:
      return "XDG_MUSIC_DIR";
    case UserFolderKind::Pictures:
      return "XDG_PICTURES_DIR";
    case UserFolderKind::Videos:
      return "XDG_VIDEOS_DIR";
  }
  return "";
}

fs::path ConfigFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative or empty value is ignored, as the XDG specification asks.
  if (config && *config == '/') return fs::path(config);
  return HomeFolder() / ".config";
}

// The value of one line `KEY="value"`; backslash escapes the next character. Empty when the line
// is not of that form.
std::string QuotedValue(std::string_view line) {
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return {};
  std::string_view rest = line.substr(eq + 1);
  if (rest.size() < 2 || rest.front() != '"') return {};
  std::string value;
  for (size_t i = 1; i < rest.size(); ++i) {
    char c = rest[i];
    if (c == '"') return value;
    // The escaped character is taken as it stands, so "a\"b" yields a"b and the inner quote does
    // not end the value.
    if (c == '\\' && i + 1 < rest.size()) c = rest[++i];
    value.push_back(c);
  }
  return {};  // no closing quote
}

}  // namespace

fs::path HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return fs::path(home);
  // Holds the strings that entry points to, so it must live until pw_dir has been copied into the
  // path.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      *found->pw_dir)
    return fs::path(found->pw_dir);
  return fs::path("/");
}

fs::path UserFolder(UserFolderKind kind) {
  fs::path home = HomeFolder();
  std::string text;
  try {
    text = ReadFileBytes(ConfigFolder() / "user-dirs.dirs", 64 * 1024);
  } catch (...) {
    return home;  // no file, or not a plausible one
  }
  const std::string key = KeyOf(kind);
  fs::path result = home;
  // Later lines win, as when the shell reads the file.
  for (const std::string& raw : Split(text, '\n')) {
    std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos || Trim(line.substr(0, eq)) != key) continue;
    std::string value = QuotedValue(line);
    if (value == "$HOME" || value == "$HOME/") {
      result = home;
    } else if (value.rfind("$HOME/", 0) == 0) {
      // Drops the six characters of the prefix, so "$HOME/Music" becomes home / "Music".
      result = home / value.substr(6);
    } else if (!value.empty() && value[0] == '/') {
      result = fs::path(value);
    }
  }
  // The length check below keeps the root: "/data/" becomes "/data", while "/" stays.
  std::string out = result.string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return fs::path(out);
}

}  // namespace platform
