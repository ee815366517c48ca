#pragma once
// The user's own folders (documents, pictures, music, ...), as the desktop names them through the
// XDG user directories: $XDG_CONFIG_HOME/user-dirs.dirs, else ~/.config/user-dirs.dirs.
#include <filesystem>

namespace platform {

enum class UserFolderKind { Desktop, Documents, Download, Music, Pictures, Videos };

// The user's home folder: $HOME, else the account's home, else "/".
std::filesystem::path HomeFolder();

// The configured folder of that kind, without a trailing separator. A kind the file does not name,
// or names with a value that is not "$HOME/..." or an absolute path, gives the home folder (as the
// desktop's own xdg-user-dir does). The folder is not created.
std::filesystem::path UserFolder(UserFolderKind kind);

}  // namespace platform
