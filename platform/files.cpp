/*
 * Wraps POSIX calls and std::filesystem so that callers get a plain result or an IOError. Reading,
 * writing, sizing and making a unique folder throw with a path in the message, while the existence
 * tests, copy, rename and delete operations answer with a bool. Both read functions share ReadAll,
 * both write functions share Write, and DeleteTree walks folders through ListFolder.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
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

// Room for a large file is asked in huge pages where the system allows: filling 100 MB of fresh 4 KB
// pages costs far more (one fault each) than reading the file.
static void AdviseLargeBuffer(std::string& bytes) {
  constexpr uintptr_t kPage = 4096;
  constexpr size_t kLarge = 8u << 20;
  if (bytes.capacity() < kLarge) return;
  // madvise wants a page-aligned start, so the range shrinks inwards to whole pages: a buffer at
  // 0x1010 is advised from 0x2000. The result is ignored because this is only a hint.
  const auto begin = (reinterpret_cast<uintptr_t>(bytes.data()) + kPage - 1) & ~(kPage - 1);
  const auto end = (reinterpret_cast<uintptr_t>(bytes.data()) + bytes.capacity()) & ~(kPage - 1);
  if (end > begin) (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

static std::string ReadAll(const fs::path& file, uint64_t limit) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw IOError("Cannot open file \"" + file.string() + "\". " + std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  auto tooLarge = [&] {
    return IOError("File \"" + file.string() + "\" is larger than " + std::to_string(limit) + " bytes");
  };
  // The size is a hint only (a file may grow while read, special files report none): the read runs
  // to the end of the file either way, in one buffer that is filled in place.
  struct stat info {};
  uint64_t expected = 0;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    expected = static_cast<uint64_t>(info.st_size);
  // A file known to be too large is refused before memory is reserved; the check inside the loop
  // catches one that grows or reports no size.
  if (expected > limit) throw tooLarge();
  std::string bytes;
  if (expected > 0 && expected < SIZE_MAX / 2) {
    bytes.reserve(static_cast<size_t>(expected) + 1);
    // Has to come before the resize below, which zero-fills the buffer and so touches its pages.
    AdviseLargeBuffer(bytes);
  }
  size_t used = 0;
  for (;;) {
    // For a 100-byte file the buffer becomes 101 bytes: once 100 are read, the next read still has
    // a free byte and returns 0, with no regrowth. Without a known size it starts at 65536 bytes
    // and doubles whenever it is full.
    if (used == bytes.size()) {
      // One byte past the expected size lets the read meet the end of the file.
      const size_t grow = used < expected ? static_cast<size_t>(expected) - used + 1 : std::max<size_t>(used, 1 << 16);
      bytes.resize(used + grow);
    }
    const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw IOError("Read error on file \"" + file.string() + "\"");
    if (n == 0) break;
    used += static_cast<size_t>(n);
    if (used > limit) throw tooLarge();
  }
  bytes.resize(used);
  return bytes;
}

std::string ReadFileBytes(const fs::path& file) { return ReadAll(file, UINT64_MAX); }
std::string ReadFileBytes(const fs::path& file, uint64_t limit) { return ReadAll(file, limit); }

static void Write(const fs::path& file, std::string_view bytes, std::ios::openmode mode) {
  std::ofstream out(file, std::ios::binary | mode);
  if (!out) throw IOError("Cannot create file \"" + file.string() + "\". " + std::strerror(errno));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closed by hand so that a failure while flushing is seen by the check below; the destructor
  // would drop it.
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
  // symlink_status looks at the name itself, so a link that points nowhere also counts as an
  // existing target.
  if (!overwrite && fs::exists(fs::symlink_status(target, ec))) return false;
  return fs::copy_file(source, target, options, ec) && !ec;
}

bool RenameNoReplace(const fs::path& source, const fs::path& target) {
  // link() fails when the target exists, so nothing is ever replaced; folders fall back to a checked rename.
  if (::link(source.c_str(), target.c_str()) == 0) {
    ::unlink(source.c_str());
    return true;
  }
  // Other errors, such as the refusal to hard-link a folder, go on to the rename. fs::rename would
  // replace an existing file, so the name is looked up first.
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
  // A failed child does not stop the walk; it only makes the result false. The delete stands
  // before "&& ok" so that it runs even after an earlier failure.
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
    // A separate code, so that an entry whose status cannot be read is listed as no folder instead
    // of ending the loop. A link to a folder counts as no folder too.
    std::error_code sec;
    bool folder = fs::is_directory(it->symlink_status(sec));
    entries.push_back({it->path().filename().string(), folder});
  }
  std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return entries;
}

fs::path MakeUniqueFolder(const fs::path& parent, std::string_view prefix) {
  // mkdtemp overwrites the six X in place with the unique part, so pattern must be writable and
  // holds the finished path afterwards.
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
