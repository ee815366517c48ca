#pragma once
// File and folder operations on native paths. None of them changes the process's current folder.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

bool FileExists(const fs::path& file);  // a regular file (symbolic links followed)
bool DirectoryExists(const fs::path& dir);

// Whole-file reads and writes; failures raise IOError naming the file.
std::string ReadFileBytes(const fs::path& file);
// Reads at most `limit` bytes; raises IOError when the file is larger.
std::string ReadFileBytes(const fs::path& file, uint64_t limit);
void WriteFileBytes(const fs::path& file, std::string_view bytes);
void AppendFileBytes(const fs::path& file, std::string_view bytes);
uint64_t FileSize(const fs::path& file);

// Creates the folder and every missing parent; true when it exists afterwards.
bool ForceDirectories(const fs::path& dir);

// Copies one file; false when it failed or (without overwrite) the target exists.
bool CopyFileTo(const fs::path& source, const fs::path& target, bool overwrite);
// Renames; refuses (false) when the target exists. Never replaces a file.
bool RenameNoReplace(const fs::path& source, const fs::path& target);
bool DeleteFileAt(const fs::path& file);

// Removes a folder tree without following symbolic links (a link is removed, never its target);
// read-only entries are made writable first. True when nothing is left.
bool DeleteTree(const fs::path& dir);

struct FolderEntry {
  std::string name;
  bool isFolder = false;
};
// The entries of a folder (not "." or ".."), sorted by name (byte order) so listings are stable.
// An unreadable or missing folder gives an empty list.
std::vector<FolderEntry> ListFolder(const fs::path& dir);

// A new uniquely named empty folder under `parent` with mode 0700; raises IOError on failure.
fs::path MakeUniqueFolder(const fs::path& parent, std::string_view prefix);

// The system's temporary folder.
fs::path SystemTempFolder();

}  // namespace platform
