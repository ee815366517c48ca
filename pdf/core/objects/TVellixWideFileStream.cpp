/*
 * Wraps POSIX file calls as path functions and as a stream over one descriptor. The stream's
 * constructor obtains the handle through VLXCreateFile or VLXOpenFile, the read, write, seek and
 * resize methods work on that handle and its file position, and the destructor closes it. Calls
 * interrupted by a signal are repeated in the open, read and write loops.
 */
#include "pdf/core/objects/TVellixWideFileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace {

// The system calls need a terminating NUL, which a string_view does not promise, so the path is
// copied.
std::string PathText(std::string_view path) { return std::string(path); }

}  // namespace

TVellixFileHandle VLXOpenFile(std::string_view path, uint32_t mode) {
  // Mode 0x12, for example, splits into access 2 (read and write) and sharing 1.
  const uint32_t access = mode & 3;
  const uint32_t sharing = (mode >> 4) & 15;
  if (access == 3 || sharing > 4) return kInvalidFileHandle;
  const int flags = (access == 0 ? O_RDONLY : (access == 1 ? O_WRONLY : O_RDWR)) | O_CLOEXEC;
  const std::string p = PathText(path);
  int fd;
  do {
    fd = ::open(p.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return kInvalidFileHandle;
  struct stat st {};
  // Opening a folder for reading succeeds on POSIX systems, so folders are turned away here, after
  // the descriptor is closed again.
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return kInvalidFileHandle;
  }
  return fd;
}

TVellixFileHandle VLXCreateFile(std::string_view path) {
  const std::string p = PathText(path);
  int fd;
  do {
    // The process's umask takes its bits away from 0666 when the file is new; an existing file
    // keeps its permissions.
    fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? kInvalidFileHandle : fd;
}

void VLXCloseFile(TVellixFileHandle handle) {
  if (handle != kInvalidFileHandle) ::close(handle);
}

int32_t VLXGetFileAge(std::string_view path) {
  struct stat st {};
  const std::string p = PathText(path);
  if (::stat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  struct tm local {};
  const time_t t = st.st_mtime;
  if (!localtime_r(&t, &local)) return -1;
  const int year = local.tm_year + 1900;
  if (year < 1980 || year > 2107) return -1;  // a DOS date cannot hold it
  const uint32_t date = static_cast<uint32_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  // Seconds are stored halved to fit five bits: 13:45:30 gives 13 << 11 | 45 << 5 | 15 = 0x6DAF.
  const uint32_t time = static_cast<uint32_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  // Years from 2044 set the sign bit, so valid results can be negative and callers must compare
  // with -1 exactly. No real date gives -1, since that would need month 15.
  return static_cast<int32_t>((date << 16) | time);
}

bool VLXCheckFileExists(std::string_view path) { return VLXGetFileAge(path) != -1; }

bool VLXDeleteFile(std::string_view path) {
  const std::string p = PathText(path);
  return ::unlink(p.c_str()) == 0;
}

// rename does not move a file to another file system; that case gives false.
bool VLXRenameFile(std::string_view from, std::string_view to) {
  const std::string a = PathText(from), b = PathText(to);
  return ::rename(a.c_str(), b.c_str()) == 0;
}

std::string VLXExpandFileName(std::string_view path) {
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(std::string(path)), ec);
  if (ec) return {};
  // Normalising works on the text alone, so the file need not exist: "/a/b/../c" becomes "/a/c".
  return full.lexically_normal().string();
}

TVellixWideFileStream::TVellixWideFileStream(std::string_view path, uint16_t mode, uint32_t /*rights*/) {
  // The create mode must be tested first: its low bits read as access 3, which VLXOpenFile
  // refuses.
  handle_ = mode == kVellixCreateMode ? VLXCreateFile(path) : VLXOpenFile(path, mode);
  if (handle_ == kInvalidFileHandle) throw EFCreateError("Error");
}

TVellixWideFileStream::~TVellixWideFileStream() { VLXCloseFile(handle_); }

// Gathers partial reads until count is reached, so a smaller positive result means the end of the
// file. An error gives 0 even if earlier bytes already reached the buffer and moved the position.
int64_t TVellixWideFileStream::Read(void* buffer, int64_t count) {
  if (handle_ == kInvalidFileHandle || count <= 0) return 0;
  int64_t done = 0;
  auto* p = static_cast<char*>(buffer);
  while (done < count) {
    const ssize_t n = ::read(handle_, p + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return 0;
    if (n == 0) break;
    done += n;
  }
  return done;
}

// Returns either count or 0. After a 0, part of the data may already be in the file.
int64_t TVellixWideFileStream::Write(const void* buffer, int64_t count) {
  if (handle_ == kInvalidFileHandle || count <= 0) return 0;
  int64_t done = 0;
  const auto* p = static_cast<const char*>(buffer);
  while (done < count) {
    const ssize_t n = ::write(handle_, p + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    done += n;
  }
  return done;
}

int64_t TVellixWideFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  if (handle_ == kInvalidFileHandle) return -1;
  const int whence =
      origin == TSeekOrigin::Beginning ? SEEK_SET : (origin == TSeekOrigin::Current ? SEEK_CUR : SEEK_END);
  const off_t r = ::lseek(handle_, static_cast<off_t>(offset), whence);
  return r < 0 ? -1 : static_cast<int64_t>(r);
}

bool TVellixWideFileStream::SetSize(int64_t size) {
  if (handle_ == kInvalidFileHandle || size < 0) return false;
  // The position stays at the new end afterwards. A size beyond the current end extends the file
  // with zero bytes.
  if (Seek(size, TSeekOrigin::Beginning) != size) return false;
  return ::ftruncate(handle_, static_cast<off_t>(size)) == 0;
}

TVellixWideFileStream* VLXOpenFileStream(std::string_view path, uint16_t mode) {
  return new TVellixWideFileStream(path, mode);
}
