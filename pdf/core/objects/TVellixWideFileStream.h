#pragma once
// Files by path: the open and create routines with their mode bits, file tests, and the file stream.
// Paths are UTF-8 (the library's file names cross its edge as UTF-8).
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "pdf/core/objects/VellixStreams.h"

// Raised when a file stream cannot open or create its file; the message is "Error".
class EFCreateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using TVellixFileHandle = int;
constexpr TVellixFileHandle kInvalidFileHandle = -1;

// Mode bits 0-1: access (0 read, 1 write, 2 read and write); bits 4-7: sharing (0-4). Other systems'
// sharing rules do not exist here: valid sharing values are accepted and not enforced. The file must
// exist; access 3 or sharing above 4 gives the invalid handle without trying.
TVellixFileHandle VLXOpenFile(std::string_view path, uint32_t mode);
// Creates or truncates the file, for reading and writing.
TVellixFileHandle VLXCreateFile(std::string_view path);
void VLXCloseFile(TVellixFileHandle handle);

// Last-write time of a file (not a folder) in local time, packed as a DOS date-time (date in the
// high 16 bits); -1 when missing or a folder.
int32_t VLXGetFileAge(std::string_view path);
bool VLXCheckFileExists(std::string_view path);
bool VLXDeleteFile(std::string_view path);
// Gives the file the new name, replacing a file of that name; false when it could not.
bool VLXRenameFile(std::string_view from, std::string_view to);
// The absolute, normalised form of the path (no links resolved); empty when it cannot be formed.
std::string VLXExpandFileName(std::string_view path);

constexpr uint16_t kVellixCreateMode = 0xFFFF;

class TVellixWideFileStream : public TVellixStream {
 public:
  // mode kVellixCreateMode creates the file, any other mode opens it (VLXOpenFile). Raises
  // EFCreateError("Error") when that fails; no handle stays open.
  TVellixWideFileStream(std::string_view path, uint16_t mode, uint32_t rights = 0);
  ~TVellixWideFileStream() override;
  TVellixWideFileStream(const TVellixWideFileStream&) = delete;
  TVellixWideFileStream& operator=(const TVellixWideFileStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  // Moves to the size, then ends the file there.
  bool SetSize(int64_t size) override;
  TVellixFileHandle Handle() const { return handle_; }

 private:
  TVellixFileHandle handle_ = kInvalidFileHandle;
};

// A new file stream (the caller owns it); raises EFCreateError as the constructor does.
TVellixWideFileStream* VLXOpenFileStream(std::string_view path, uint16_t mode);
