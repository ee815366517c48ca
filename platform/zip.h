#pragma once
// ZIP archives: writing (files from disk or bytes, folder entries), listing and reading entries
// with bounded sizes, and a guarded extraction of a whole archive into a folder.
// Entry names use "/" and are UTF-8 (flagged as such in the archive when not plain ASCII); ZIP64
// records are written where sizes or counts need them. Nothing here changes the current folder.
#include <cstdint>
#include <ctime>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"

struct zip;

namespace platform {

// Every archive failure: open, read, write, a refused entry, a limit reached.
class ZipError : public IOError {
 public:
  using IOError::IOError;
};

// Overall progress in percent (0..100), called only when the value changes.
using ZipProgress = std::function<void(int percent)>;

class ZipWriter {
 public:
  // Starts a new archive; the file is written (replacing an existing one) only by Close().
  explicit ZipWriter(const std::filesystem::path& archive);
  ~ZipWriter();  // without Close() nothing is written
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Entry names: "/"-separated ("\" is taken as "/"), relative, without ".." parts; a name that is
  // already in the archive raises. The file's contents are read by Close().
  void AddFile(const std::filesystem::path& source, std::string_view entryName);
  void AddBytes(std::string_view entryName, std::string bytes, std::time_t modified = 0);
  // A folder entry; the trailing "/" is added when missing.
  void AddFolder(std::string_view entryName, std::time_t modified = 0);
  uint64_t EntryCount() const { return count_; }

  void SetProgress(ZipProgress progress) { progress_ = std::move(progress); }
  // Compresses and writes everything; raises ZipError on failure (the old file then stays).
  void Close();

 private:
  static void OnProgress(zip* archive, double fraction, void* self);
  uint64_t Add(std::string_view entryName, bool folder, void* source);
  std::string CheckedName(std::string_view entryName, bool folder) const;

  std::filesystem::path path_;
  zip* archive_ = nullptr;
  uint64_t count_ = 0;
  std::deque<std::string> buffers_;  // bytes of AddBytes, alive until Close()
  ZipProgress progress_;
  int lastPercent_ = -1;
};

struct ZipEntry {
  uint64_t index = 0;
  std::string name;   // UTF-8 as stored ("\" kept as found)
  uint64_t size = 0;  // uncompressed size the archive declares
  uint64_t compressedSize = 0;
  std::time_t modified = 0;
  bool isFolder = false;   // name ends with "/" (or "\")
  bool isSymlink = false;  // Unix mode of the entry says symbolic link
  bool isEncrypted = false;
};

class ZipReader {
 public:
  // Opens and lists the archive; raises ZipError for a missing or damaged archive, or when it holds
  // more than `maxEntries` entries.
  explicit ZipReader(const std::filesystem::path& archive, uint64_t maxEntries = 1'000'000);
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  const std::vector<ZipEntry>& Entries() const { return entries_; }

  // Reads one entry in pieces into `sink`; raises ZipError when its data is damaged, when it
  // inflates to more than it declares or to more than `limit` bytes. Returns the bytes read.
  uint64_t ReadEntry(uint64_t index, uint64_t limit, const std::function<void(const char*, size_t)>& sink);
  std::string ReadEntry(uint64_t index, uint64_t limit);

 private:
  std::filesystem::path path_;
  zip* archive_ = nullptr;
  std::vector<ZipEntry> entries_;
};

struct ZipExtractLimits {
  uint64_t maxEntries = 100'000;
  uint64_t maxTotalBytes = uint64_t{4} << 30;  // 4 GiB in all
  // Told about every entry that is skipped, with a sentence naming it and why.
  std::function<void(const std::string&)> onSkipped;
};

// Extracts every entry under `destination`, recreating folders and replacing existing files.
// Before anything is written the whole archive is checked. An entry whose name is absolute or
// leads outside the destination, or that is a symbolic link, is skipped (and reported through
// limits.onSkipped); too many entries or too many bytes refuse the whole archive with a ZipError.
// Existing links inside the destination are never written through. Returns the number of entries
// extracted.
uint64_t ExtractZip(const std::filesystem::path& archive, const std::filesystem::path& destination,
                    const ZipExtractLimits& limits = {}, const ZipProgress& progress = {});

}  // namespace platform
