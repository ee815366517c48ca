#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/errors.h"

namespace platform {

bool FileExists(const fs::path& file) {
  std::error_code ec;
  return fs::is_regular_file(file, ec);
}

bool DirectoryExists(const fs::path& dir) {
  std::error_code ec;
  return fs::is_directory(dir, ec);
}

static std::string ReadAll(const fs::path& file, uint64_t limit) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw IOError("Cannot open file \"" + file.string() + "\". " + std::strerror(errno));
  std::string bytes;
  char buffer[1 << 16];
  while (in) {
    in.read(buffer, sizeof buffer);
    std::streamsize n = in.gcount();
    if (n <= 0) break;
    if (bytes.size() + static_cast<uint64_t>(n) > limit)
      throw IOError("File \"" + file.string() + "\" is larger than " + std::to_string(limit) + " bytes");
    bytes.append(buffer, static_cast<size_t>(n));
  }
  if (in.bad()) throw IOError("Read error on file \"" + file.string() + "\"");
  return bytes;
}

std::string ReadFileBytes(const fs::path& file) { return ReadAll(file, UINT64_MAX); }
std::string ReadFileBytes(const fs::path& file, uint64_t limit) { return ReadAll(file, limit); }

static void Write(const fs::path& file, std::string_view bytes, std::ios::openmode mode) {
  std::ofstream out(file, std::ios::binary | mode);
  if (!out) throw IOError("Cannot create file \"" + file.string() + "\". " + std::strerror(errno));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw IOError("Write error on file \"" + file.string() + "\"");
}

void WriteFileBytes(const fs::path& file, std::string_view bytes) { Write(file, bytes, std::ios::trunc); }
void AppendFileBytes(const fs::path& file, std::string_view bytes) { Write(file, bytes, std::ios::app); }

uint64_t FileSize(const fs::path& file) {
  std::error_code ec;
  auto size = fs::file_size(file, ec);
  if (ec) throw IOError("Cannot read the size of \"" + file.string() + "\"");
  return size;
}

bool ForceDirectories(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  return DirectoryExists(dir);
}

bool CopyFileTo(const fs::path& source, const fs::path& target, bool overwrite) {
  std::error_code ec;
  auto options = overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::none;
  if (!overwrite && fs::exists(fs::symlink_status(target, ec))) return false;
  return fs::copy_file(source, target, options, ec) && !ec;
}

bool RenameNoReplace(const fs::path& source, const fs::path& target) {
  // link() fails when the target exists, so nothing is ever replaced; folders fall back to a checked rename.
  if (::link(source.c_str(), target.c_str()) == 0) {
    ::unlink(source.c_str());
    return true;
  }
  if (errno == EEXIST) return false;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(target, ec))) return false;
  fs::rename(source, target, ec);
  return !ec;
}

bool DeleteFileAt(const fs::path& file) { return ::unlink(file.c_str()) == 0; }

bool DeleteTree(const fs::path& dir) {
  std::error_code ec;
  auto status = fs::symlink_status(dir, ec);
  if (ec || !fs::exists(status)) return true;
  if (fs::is_symlink(status) || !fs::is_directory(status)) return ::unlink(dir.c_str()) == 0;
  ::chmod(dir.c_str(), 0700);
  bool ok = true;
  for (const FolderEntry& entry : ListFolder(dir)) {
    fs::path child = dir / entry.name;
    auto childStatus = fs::symlink_status(child, ec);
    if (!ec && fs::is_directory(childStatus))
      ok = DeleteTree(child) && ok;
    else
      ok = (::unlink(child.c_str()) == 0) && ok;
  }
  return ::rmdir(dir.c_str()) == 0 && ok;
}

std::vector<FolderEntry> ListFolder(const fs::path& dir) {
  std::vector<FolderEntry> entries;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code sec;
    bool folder = fs::is_directory(it->symlink_status(sec));
    entries.push_back({it->path().filename().string(), folder});
  }
  std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return entries;
}

fs::path MakeUniqueFolder(const fs::path& parent, std::string_view prefix) {
  std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
  if (!mkdtemp(pattern.data())) throw IOError("Cannot create a folder in \"" + parent.string() + "\"");
  return pattern;
}

fs::path SystemTempFolder() {
  std::error_code ec;
  auto dir = fs::temp_directory_path(ec);
  return ec ? fs::path("/tmp") : dir;
}

}  // namespace platform
