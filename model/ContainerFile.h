#pragma once
// Byte-level access to a project container: an output that only ever grows at its end, and an
// input read at absolute offsets. Files are copied through in bounded chunks (the kernel copies
// directly where it can), so a block of any size never has to fit in memory. Failures raise
// platform::IOError naming the file.
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/errors.h"

// The target of an extraction could not be created (its folder is missing, the name is a folder):
// the container itself is fine, only that one file cannot be written.
class TContainerTargetError : public platform::IOError {
 public:
  using platform::IOError::IOError;
};

class TContainerOutput {
 public:
  // Opens an existing file for writing at its end, locked against other writers (advisory).
  explicit TContainerOutput(const std::filesystem::path& file);
  ~TContainerOutput();
  TContainerOutput(const TContainerOutput&) = delete;
  TContainerOutput& operator=(const TContainerOutput&) = delete;

  uint64_t Size() const { return size_; }
  void Write(const void* data, size_t count);
  void WriteU32(uint32_t value);  // little-endian
  void WriteI32(int32_t value);   // little-endian
  // Appends exactly `count` bytes of the already open source descriptor from its current position;
  // a source that ends early raises.
  void CopyFrom(int sourceFd, uint64_t count, const std::filesystem::path& sourceName);
  // Cuts the file back to `size` bytes (used to undo a failed merge).
  void Truncate(uint64_t size);
  void Close();

 private:
  std::filesystem::path file_;
  int fd_ = -1;
  uint64_t size_ = 0;
};

class TContainerInput {
 public:
  explicit TContainerInput(const std::filesystem::path& file);
  ~TContainerInput();
  TContainerInput(const TContainerInput&) = delete;
  TContainerInput& operator=(const TContainerInput&) = delete;

  uint64_t Size() const { return size_; }
  // Reads exactly `count` bytes at `offset`; a short read raises.
  void ReadAt(uint64_t offset, void* data, size_t count) const;
  uint32_t ReadU32At(uint64_t offset) const;
  int32_t ReadI32At(uint64_t offset) const;
  std::string ReadBytesAt(uint64_t offset, size_t count) const;
  // Writes the `count` bytes at `offset` to a new file `target` (replacing a file, never following a
  // link there). A failure leaves no partial target behind; a target that cannot be created raises
  // TContainerTargetError.
  void CopyRangeToFile(uint64_t offset, uint64_t count, const std::filesystem::path& target) const;

 private:
  std::filesystem::path file_;
  int fd_ = -1;
  uint64_t size_ = 0;
};
