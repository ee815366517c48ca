/*
 * Builds zip archives, reads them and unpacks them into a folder, using libzip. A ZipWriter only
 * collects entries: libzip reads the sources and writes the file in Close, and a writer destroyed
 * without it discards everything. A ZipReader loads the entry list when constructed and hands out
 * contents by index, checking real sizes against the declared ones. ExtractZip first plans all
 * entries, dropping unsuitable ones or refusing the archive as too large, and only then creates
 * folders and files.
 */
#include "platform/zip.h"

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr size_t kChunk = 64 * 1024;
constexpr uint32_t kDosFolderAttribute = 0x10;

// For errors of zip_open, where there is no archive handle to ask. The text is copied before
// zip_error_fini because it belongs to the error object.
std::string LibzipMessage(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

bool IsValidUtf8(std::string_view text) { return Utf16ToUtf8(Utf8ToUtf16(text)) == text; }

}  // namespace

// ---------------------------------------------------------------------------------------- writer

ZipWriter::ZipWriter(const fs::path& archive) : path_(archive) {
  int code = 0;
  archive_ = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive_) throw ZipError("Cannot create the archive \"" + archive.string() + "\": " + LibzipMessage(code));
}

ZipWriter::~ZipWriter() {
  if (archive_) zip_discard(archive_);
}

// A folder's trailing slashes are stripped for the check and exactly one is put back: `a/b//`
// becomes `a/b/`. A file name ending in a slash is refused, since the slash marks an entry as a
// folder.
std::string ZipWriter::CheckedName(std::string_view entryName, bool folder) const {
  std::string name = ToSlashes(entryName);
  while (folder && !name.empty() && name.back() == '/') name.pop_back();
  if (name.empty() || !IsConfinedRelativePath(name) || name.back() == '/')
    throw ZipError("\"" + std::string(entryName) + "\" cannot name an archive entry");
  if (folder) name.push_back('/');
  return name;
}

// Takes over `sourcePointer`, which is null for a folder. On success libzip owns the source; on
// each failing path it is still ours and is freed here, so callers must not free it after an
// exception.
uint64_t ZipWriter::Add(std::string_view entryName, bool folder, void* sourcePointer) {
  auto* source = static_cast<zip_source_t*>(sourcePointer);
  std::string name;
  try {
    name = CheckedName(entryName, folder);
  } catch (...) {
    if (source) zip_source_free(source);
    throw;
  }
  // Names that are UTF-8 are flagged so; anything else is stored as its bytes.
  zip_flags_t encoding = IsValidUtf8(name) ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_GUESS;
  zip_int64_t index =
      folder ? zip_dir_add(archive_, name.c_str(), encoding) : zip_file_add(archive_, name.c_str(), source, encoding);
  if (index < 0) {
    if (source) zip_source_free(source);
    int code = zip_error_code_zip(zip_get_error(archive_));
    zip_error_clear(archive_);
    if (code == ZIP_ER_EXISTS) throw ZipError("The archive already holds an entry named \"" + name + "\"");
    throw ZipError("Cannot add \"" + name + "\" to the archive: " + LibzipMessage(code));
  }
  ++count_;
  return static_cast<uint64_t>(index);
}

void ZipWriter::AddFile(const fs::path& source, std::string_view entryName) {
  struct stat info {};
  if (::stat(source.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    throw ZipError("Cannot add \"" + source.string() + "\" to the archive: it is not a readable file");
  zip_source_t* data = zip_source_file(archive_, source.c_str(), 0, 0);
  if (!data) throw ZipError("Cannot add \"" + source.string() + "\" to the archive: " + zip_strerror(archive_));
  uint64_t index = Add(entryName, false, data);
  // The upper 16 bits hold the Unix mode: a file with 0644 gives 0100644, or 0x81A4, stored as
  // 0x81A40000. The mask 0777 leaves out the set-user-ID, set-group-ID and sticky bits.
  zip_file_set_external_attributes(archive_, index, 0, ZIP_OPSYS_UNIX,
                                   static_cast<zip_uint32_t>(S_IFREG | (info.st_mode & 0777)) << 16);
  zip_file_set_mtime(archive_, index, info.st_mtime, 0);
}

void ZipWriter::AddBytes(std::string_view entryName, std::string bytes, std::time_t modified) {
  // With 0 as its last argument zip_source_buffer neither copies nor frees the bytes. They are
  // read in Close, so `buffers_` must keep each string at its address until zip_close has
  // returned.
  buffers_.push_back(std::move(bytes));
  const std::string& kept = buffers_.back();
  zip_source_t* data = zip_source_buffer(archive_, kept.data(), kept.size(), 0);
  if (!data) throw ZipError(std::string("Cannot add bytes to the archive: ") + zip_strerror(archive_));
  uint64_t index = Add(entryName, false, data);
  if (kept.empty()) zip_set_file_compression(archive_, index, ZIP_CM_STORE, 0);
  zip_file_set_external_attributes(archive_, index, 0, ZIP_OPSYS_UNIX, static_cast<zip_uint32_t>(S_IFREG | 0644) << 16);
  zip_file_set_mtime(archive_, index, modified ? modified : std::time(nullptr), 0);
}

void ZipWriter::AddFolder(std::string_view entryName, std::time_t modified) {
  uint64_t index = Add(entryName, true, nullptr);
  zip_set_file_compression(archive_, index, ZIP_CM_STORE, 0);  // nothing to compress
  zip_file_set_external_attributes(archive_, index, 0, ZIP_OPSYS_UNIX,
                                   (static_cast<zip_uint32_t>(S_IFDIR | 0755) << 16) | kDosFolderAttribute);
  zip_file_set_mtime(archive_, index, modified ? modified : std::time(nullptr), 0);
}

void ZipWriter::OnProgress(zip*, double fraction, void* self) {
  auto* writer = static_cast<ZipWriter*>(self);
  int percent = static_cast<int>(fraction * 100.0 + 0.5);
  percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
  if (percent == writer->lastPercent_ || !writer->progress_) return;
  writer->lastPercent_ = percent;
  try {
    writer->progress_(percent);
  } catch (...) {
    // A progress display must not break the archive being written.
  }
}

// All compressing and writing happens in zip_close. A writer can be closed once: after success or
// failure `archive_` is null, and another call throws.
void ZipWriter::Close() {
  if (!archive_) throw ZipError("The archive \"" + path_.string() + "\" was already closed");
  if (progress_) zip_register_progress_callback_with_state(archive_, 0.01, &ZipWriter::OnProgress, nullptr, this);
  if (zip_close(archive_) != 0) {
    // A failed zip_close leaves the handle open, so it has to be discarded. The message is copied
    // first, as it lives in the handle.
    std::string message = zip_strerror(archive_);
    zip_discard(archive_);
    archive_ = nullptr;
    throw ZipError("Cannot write the archive \"" + path_.string() + "\": " + message);
  }
  archive_ = nullptr;
  buffers_.clear();
  if (count_ == 0) {
    // libzip writes no file for an archive without entries; an empty archive is still an archive.
    static const char kEmptyArchive[22] = {'P', 'K', 5, 6};
    try {
      WriteFileBytes(path_, std::string_view(kEmptyArchive, sizeof kEmptyArchive));
    } catch (const IOError& e) {
      throw ZipError(e.what());
    }
  }
  if (lastPercent_ != 100) OnProgress(nullptr, 1.0, this);
}

// ---------------------------------------------------------------------------------------- reader

ZipReader::ZipReader(const fs::path& archive, uint64_t maxEntries) : path_(archive) {
  int code = 0;
  archive_ = zip_open(archive.c_str(), ZIP_RDONLY, &code);
  if (!archive_) throw ZipError("Cannot open the archive \"" + archive.string() + "\": " + LibzipMessage(code));
  zip_int64_t count = zip_get_num_entries(archive_, 0);
  // The limit is tested before memory is reserved for the entries. A constructor that throws does
  // not run the destructor, so each failing path here discards the archive itself.
  if (count < 0 || static_cast<uint64_t>(count) > maxEntries) {
    zip_discard(archive_);
    archive_ = nullptr;
    throw ZipError("The archive \"" + archive.string() + "\" holds " + std::to_string(count) +
                   " entries, more than the " + std::to_string(maxEntries) + " allowed");
  }
  entries_.reserve(static_cast<size_t>(count));
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    zip_stat_t info;
    zip_stat_init(&info);
    if (zip_stat_index(archive_, i, 0, &info) != 0 || !(info.valid & ZIP_STAT_NAME)) {
      std::string message = zip_strerror(archive_);
      zip_discard(archive_);
      archive_ = nullptr;
      throw ZipError("The archive \"" + archive.string() + "\" is damaged: " + message);
    }
    ZipEntry entry;
    entry.index = i;
    entry.name = info.name;
    // libzip marks in `valid` which fields it filled in. An unknown size becomes 0, and ReadEntry
    // then refuses the entry as soon as it yields data.
    entry.size = (info.valid & ZIP_STAT_SIZE) ? info.size : 0;
    entry.compressedSize = (info.valid & ZIP_STAT_COMP_SIZE) ? info.comp_size : 0;
    entry.modified = (info.valid & ZIP_STAT_MTIME) ? info.mtime : 0;
    entry.isEncrypted = (info.valid & ZIP_STAT_ENCRYPTION_METHOD) && info.encryption_method != ZIP_EM_NONE;
    entry.isFolder = !entry.name.empty() && IsPathSeparator(entry.name.back());
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // The upper 16 bits are read as a mode only for entries made on Unix. For 0xA1FF0000 the mode
    // is 0120777, whose type bits are those of a symbolic link.
    if (zip_file_get_external_attributes(archive_, i, 0, &system, &attributes) == 0 && system == ZIP_OPSYS_UNIX)
      entry.isSymlink = ((attributes >> 16) & S_IFMT) == S_IFLNK;
    entries_.push_back(std::move(entry));
  }
}

ZipReader::~ZipReader() {
  if (archive_) zip_discard(archive_);
}

// Streams the entry to `sink` in chunks, so a large one is not held in memory whole. The declared
// size is tested before opening and the real one while reading. When this throws, `sink` may
// already have had part of the data, and the caller must drop it.
uint64_t ZipReader::ReadEntry(uint64_t index, uint64_t limit, const std::function<void(const char*, size_t)>& sink) {
  if (index >= entries_.size()) throw ZipError("No entry " + std::to_string(index) + " in \"" + path_.string() + "\"");
  const ZipEntry& entry = entries_[index];
  if (entry.size > limit)
    throw ZipError("The archive entry \"" + entry.name + "\" holds " + std::to_string(entry.size) +
                   " bytes, more than the " + std::to_string(limit) + " allowed");
  zip_file_t* file = zip_fopen_index(archive_, index, 0);
  if (!file) throw ZipError("Cannot read the archive entry \"" + entry.name + "\": " + zip_strerror(archive_));
  struct Closer {
    zip_file_t* file;
    ~Closer() { zip_fclose(file); }
  } closer{file};
  std::string buffer(kChunk, '\0');
  uint64_t total = 0;
  for (;;) {
    zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
    if (n < 0) throw ZipError("Cannot read the archive entry \"" + entry.name + "\": " + zip_file_strerror(file));
    if (n == 0) break;
    total += static_cast<uint64_t>(n);
    // Tested before the chunk is passed on, so `sink` never gets more bytes than declared or
    // allowed.
    if (total > entry.size || total > limit)
      throw ZipError("The archive entry \"" + entry.name + "\" holds more data than it declares");
    sink(buffer.data(), static_cast<size_t>(n));
  }
  if (total != entry.size) throw ZipError("The archive entry \"" + entry.name + "\" is shorter than it declares");
  return total;
}

std::string ZipReader::ReadEntry(uint64_t index, uint64_t limit) {
  std::string bytes;
  ReadEntry(index, limit, [&bytes](const char* data, size_t size) { bytes.append(data, size); });
  return bytes;
}

// ------------------------------------------------------------------------------------ extraction

namespace {

// Creates `parts` one folder at a time under `base`, refusing to pass through a symbolic link or
// over a file that is in the way.
fs::path MakeFolders(const fs::path& base, const std::vector<std::string>& parts, size_t count,
                     const std::string& entryName) {
  fs::path path = base;
  for (size_t i = 0; i < count; ++i) {
    path /= parts[i];
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
      // EEXIST is accepted because something may have created the path since the lstat. The second
      // lstat then shows what is there, so a link or a file is still refused below.
      if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
        throw ZipError("Cannot create the folder \"" + path.string() + "\": " + std::strerror(errno));
      if (::lstat(path.c_str(), &info) != 0) throw ZipError("Cannot create the folder \"" + path.string() + "\"");
    }
    if (S_ISLNK(info.st_mode))
      throw ZipError("The archive entry \"" + entryName + "\" would be written through the link \"" + path.string() +
                     "\"");
    if (!S_ISDIR(info.st_mode))
      throw ZipError("The archive entry \"" + entryName + "\" needs the folder \"" + path.string() +
                     "\", where a file is in the way");
  }
  return path;
}

// Turns amounts of finished work into whole percents and reports each change. It keeps a reference
// to the callback, which must outlive it. Starting `last_` at -1 makes the first Add report even 0
// percent.
class ProgressMeter {
 public:
  ProgressMeter(const ZipProgress& progress, uint64_t total) : progress_(progress), total_(total ? total : 1) {}
  void Add(uint64_t done) {
    done_ += done;
    int percent = static_cast<int>((done_ >= total_ ? 100 : done_ * 100 / total_));
    if (progress_ && percent != last_) {
      last_ = percent;
      progress_(percent);
    }
  }

 private:
  const ZipProgress& progress_;
  uint64_t total_;
  uint64_t done_ = 0;
  int last_ = -1;
};

}  // namespace

uint64_t ExtractZip(const fs::path& archive, const fs::path& destination, const ZipExtractLimits& limits,
                    const ZipProgress& progress) {
  ZipReader reader(archive, limits.maxEntries);

  // Check everything before the first byte is written.
  struct Planned {
    const ZipEntry* entry;
    std::vector<std::string> parts;
  };
  std::vector<Planned> plan;
  uint64_t total = 0;
  auto skip = [&](const ZipEntry& entry, const std::string& reason) {
    // Named as it is read: a "\" in an entry's name separates folders, as "/" does.
    if (limits.onSkipped)
      limits.onSkipped("The archive entry \"" + ToSlashes(entry.name) + "\" " + reason + "; it was skipped");
  };
  for (const ZipEntry& entry : reader.Entries()) {
    std::string name = ToSlashes(entry.name);
    // One bad name costs only its own entry.
    if (!IsConfinedRelativePath(name)) {
      skip(entry, "has an absolute path or leads outside the destination folder");
      continue;
    }
    if (entry.isSymlink) {
      skip(entry, "is a symbolic link");
      continue;
    }
    total += entry.size;
    // The entry is also tested by itself because the sum can wrap: with 10 bytes so far and a
    // declared size of 2^64 - 5, `total` becomes 5 and would pass.
    if (entry.size > limits.maxTotalBytes || total > limits.maxTotalBytes)
      throw ZipError("The archive \"" + archive.string() + "\" would extract to more than " +
                     std::to_string(limits.maxTotalBytes) + " bytes; nothing was extracted");
    Planned item{&entry, {}};
    for (std::string& part : Split(name, '/'))
      if (!part.empty() && part != ".") item.parts.push_back(std::move(part));
    // A folder entry such as `./` may have no parts left and then stands for the destination
    // itself. A file needs a last part, which the code below takes as its name.
    if (item.parts.empty() && !entry.isFolder) {
      skip(entry, "has no file name");
      continue;
    }
    plan.push_back(std::move(item));
  }

  if (!ForceDirectories(destination)) throw ZipError("Cannot create the folder \"" + destination.string() + "\"");
  // Work is counted as one unit per byte plus one per planned entry, so folders and empty files
  // also move the display.
  ProgressMeter meter(progress, total + plan.size());
  uint64_t written = 0;
  for (const Planned& item : plan) {
    const ZipEntry& entry = *item.entry;
    if (entry.isFolder) {
      MakeFolders(destination, item.parts, item.parts.size(), entry.name);
      meter.Add(1);
      continue;
    }
    fs::path folder = MakeFolders(destination, item.parts, item.parts.size() - 1, entry.name);
    fs::path target = folder / item.parts.back();
    struct stat info {};
    if (::lstat(target.c_str(), &info) == 0) {
      if (S_ISDIR(info.st_mode))
        throw ZipError("The archive entry \"" + entry.name + "\" would replace the folder \"" + target.string() + "\"");
      if (S_ISLNK(info.st_mode)) ::unlink(target.c_str());  // replace the link itself, never its target
    }
    // O_NOFOLLOW makes the open fail if a link has taken the place of the file since the lstat. A
    // regular file already there is emptied and overwritten.
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) throw ZipError("Cannot create the file \"" + target.string() + "\": " + std::strerror(errno));
    try {
      // Each entry may use only what is left of the total: with a limit of 100 and 70 written, 30.
      reader.ReadEntry(entry.index, limits.maxTotalBytes - written, [&](const char* data, size_t size) {
        while (size > 0) {
          ssize_t n = ::write(fd, data, size);
          if (n < 0 && errno == EINTR) continue;
          if (n <= 0) throw ZipError("Write error on \"" + target.string() + "\": " + std::strerror(errno));
          data += n;
          size -= static_cast<size_t>(n);
          written += static_cast<uint64_t>(n);
          meter.Add(static_cast<uint64_t>(n));
        }
      });
      // Set after the last write, which would change the time again, and before close, since
      // futimens needs the descriptor.
      if (entry.modified) {
        struct timespec times[2] = {{entry.modified, 0}, {entry.modified, 0}};
        ::futimens(fd, times);
      }
      // close can report a write error that was held back. `fd` is then set to -1 so that the
      // handler does not close it a second time.
      if (::close(fd) != 0) {
        fd = -1;
        throw ZipError("Write error on \"" + target.string() + "\": " + std::strerror(errno));
      }
    } catch (...) {
      // The unfinished file is removed; files and folders extracted before it stay.
      if (fd >= 0) ::close(fd);
      ::unlink(target.c_str());
      throw;
    }
    meter.Add(1);
  }
  return plan.size();
}

}  // namespace platform
