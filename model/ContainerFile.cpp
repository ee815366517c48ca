#include "model/ContainerFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/errors.h"

namespace {

constexpr size_t kChunk = 1u << 20;        // buffer of the plain road
constexpr size_t kDirectChunk = 1u << 30;  // one request to the kernel; it copies without our memory

[[noreturn]] void Fail(const std::string& what, const std::filesystem::path& file, int error) {
  throw platform::IOError(what + " \"" + file.string() + "\". " + std::strerror(error));
}

void WriteAll(int fd, const void* data, size_t count, const std::filesystem::path& file) {
  const char* p = static_cast<const char*>(data);
  while (count > 0) {
    ssize_t n = ::write(fd, p, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("Cannot write to", file, errno);
    }
    p += n;
    count -= static_cast<size_t>(n);
  }
}

// Copies `count` bytes from `in` to `out`. With inOffset the source is read there (its file position
// untouched), else from its current position. The kernel copies directly when both files allow it;
// otherwise a bounded buffer carries the bytes.
void CopyBytes(int in, const uint64_t* inOffset, int out, uint64_t count, const std::filesystem::path& inName,
               const std::filesystem::path& outName) {
  off_t offset = inOffset ? static_cast<off_t>(*inOffset) : 0;
  ::posix_fadvise(in, inOffset ? offset : 0, inOffset ? static_cast<off_t>(count) : 0, POSIX_FADV_SEQUENTIAL);
  bool direct = true;
  std::vector<char> buffer;
  while (count > 0) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(count, kDirectChunk));
    if (direct) {
      ssize_t n = ::copy_file_range(in, inOffset ? &offset : nullptr, out, nullptr, want, 0);
      if (n > 0) {
        count -= static_cast<uint64_t>(n);
        continue;
      }
      if (n == 0) throw platform::IOError("The file \"" + inName.string() + "\" ended early");
      if (errno == EINTR) continue;
      if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP && errno != EBADF &&
          errno != EPERM)
        Fail("Cannot copy from", inName, errno);
      direct = false;  // this pair of files needs the plain road
    }
    if (buffer.empty()) buffer.resize(kChunk);
    want = static_cast<size_t>(std::min<uint64_t>(count, buffer.size()));
    ssize_t n = inOffset ? ::pread(in, buffer.data(), want, offset) : ::read(in, buffer.data(), want);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("Cannot read from", inName, errno);
    }
    if (n == 0) throw platform::IOError("The file \"" + inName.string() + "\" ended early");
    WriteAll(out, buffer.data(), static_cast<size_t>(n), outName);
    offset += n;
    count -= static_cast<uint64_t>(n);
  }
}

}  // namespace

// ---- output ----

TContainerOutput::TContainerOutput(const std::filesystem::path& file) : file_(file) {
  fd_ = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd_ < 0) Fail("Cannot open", file, errno);
  // The file is ours alone while it is written: another writer (advisory, as Linux knows it) is refused.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    int error = errno;
    ::close(fd_);
    fd_ = -1;
    Fail("The file is in use:", file, error);
  }
  off_t end = ::lseek(fd_, 0, SEEK_END);
  if (end < 0) {
    int error = errno;
    ::close(fd_);
    fd_ = -1;
    Fail("Cannot seek in", file, error);
  }
  size_ = static_cast<uint64_t>(end);
}

TContainerOutput::~TContainerOutput() { Close(); }

void TContainerOutput::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void TContainerOutput::Write(const void* data, size_t count) {
  WriteAll(fd_, data, count, file_);
  size_ += count;
}

void TContainerOutput::WriteU32(uint32_t value) {
  unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                            static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  Write(bytes, 4);
}

void TContainerOutput::WriteI32(int32_t value) { WriteU32(static_cast<uint32_t>(value)); }

void TContainerOutput::CopyFrom(int sourceFd, uint64_t count, const std::filesystem::path& sourceName) {
  try {
    CopyBytes(sourceFd, nullptr, fd_, count, sourceName, file_);
  } catch (...) {
    // Keep the end where the bytes really are, whatever part was copied.
    off_t end = ::lseek(fd_, 0, SEEK_END);
    if (end >= 0) size_ = static_cast<uint64_t>(end);
    throw;
  }
  size_ += count;
}

void TContainerOutput::Truncate(uint64_t size) {
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) Fail("Cannot cut back", file_, errno);
  if (::lseek(fd_, static_cast<off_t>(size), SEEK_SET) < 0) Fail("Cannot seek in", file_, errno);
  size_ = size;
}

// ---- input ----

TContainerInput::TContainerInput(const std::filesystem::path& file) : file_(file) {
  fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) Fail("Cannot open", file, errno);
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    int error = errno ? errno : EINVAL;
    ::close(fd_);
    fd_ = -1;
    Fail("Cannot read", file, error);
  }
  size_ = static_cast<uint64_t>(info.st_size);
}

TContainerInput::~TContainerInput() {
  if (fd_ >= 0) ::close(fd_);
}

void TContainerInput::ReadAt(uint64_t offset, void* data, size_t count) const {
  char* p = static_cast<char*>(data);
  while (count > 0) {
    ssize_t n = ::pread(fd_, p, count, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("Cannot read from", file_, errno);
    }
    if (n == 0) throw platform::IOError("Read beyond the end of \"" + file_.string() + "\"");
    p += n;
    offset += static_cast<uint64_t>(n);
    count -= static_cast<size_t>(n);
  }
}

uint32_t TContainerInput::ReadU32At(uint64_t offset) const {
  unsigned char b[4];
  ReadAt(offset, b, 4);
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[3]) << 24;
}

int32_t TContainerInput::ReadI32At(uint64_t offset) const { return static_cast<int32_t>(ReadU32At(offset)); }

std::string TContainerInput::ReadBytesAt(uint64_t offset, size_t count) const {
  std::string bytes(count, '\0');
  if (count > 0) ReadAt(offset, bytes.data(), count);
  return bytes;
}

void TContainerInput::CopyRangeToFile(uint64_t offset, uint64_t count, const std::filesystem::path& target) const {
  int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (out < 0) {
    const int error = errno;
    throw TContainerTargetError("Cannot create \"" + target.string() + "\". " + std::strerror(error));
  }
  try {
    uint64_t start = offset;
    CopyBytes(fd_, &start, out, count, file_, target);
  } catch (...) {
    ::close(out);
    ::unlink(target.c_str());
    throw;
  }
  if (::close(out) != 0) {
    int error = errno;
    ::unlink(target.c_str());
    Fail("Cannot write", target, error);
  }
}
