/*
 * Packs lists of files or a whole folder tree into zip archives and unpacks them again. The public
 * routines prepare paths and entry names and leave the archive work to the platform's zip writer
 * and extractor. Folder packing first works out a prefix for the entry names and then walks the
 * tree recursively. Exceptions derived from std::exception end in a log line and a false result.
 */
#include "model/ZipRoutines.h"

#include <filesystem>
#include <system_error>

#include "model/NymLog.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

// Real folders nest only so deep; a deeper walk means a loop through a mount.
constexpr int kMaxFolderDepth = 256;

fs::path AbsoluteNative(const std::string& path) {
  // A trailing separator would leave filename() empty and make parent_path() return the folder
  // itself. If stripping leaves nothing, the path is used as given. "/a/b/../c/" becomes "/a/c",
  // worked out from the text without following links.
  fs::path native = platform::ToNativePath(platform::ExcludeTrailingSeparator(path));
  if (native.empty()) native = platform::ToNativePath(path);
  return fs::absolute(native).lexically_normal();
}

bool IsSameFile(const fs::path& a, const fs::path& b) {
  if (a == b) return true;
  std::error_code ec;
  // Finds the same file behind a different path, such as a link; an error counts as "not the
  // same".
  return fs::equivalent(a, b, ec) && !ec;
}

void AddTree(platform::ZipWriter& writer, const fs::path& folder, const std::string& prefix, const fs::path& archive,
             int depth) {
  // The starting folder has depth 0, so 256 levels below it are accepted and the next one raises.
  if (depth > kMaxFolderDepth) throw platform::ZipError("The folder \"" + folder.string() + "\" nests too deep");
  for (const platform::FolderEntry& item : platform::ListFolder(folder)) {
    fs::path path = folder / item.name;
    std::string name = prefix + item.name;
    std::error_code ec;
    // Looks at the entry itself, not at a link's target, so a linked folder does not count as a
    // directory below. An entry that cannot be examined is left out and the walk goes on.
    fs::file_status own = fs::symlink_status(path, ec);
    if (ec) continue;
    if (fs::is_directory(own)) {
      // Added before its contents, so an empty folder also gets an entry.
      writer.AddFolder(name);
      AddTree(writer, path, name + "/", archive, depth + 1);
    } else if (fs::is_regular_file(fs::status(path, ec)) && !ec) {
      // A link to a file is packed as that file; a link to a folder is not followed.
      if (!IsSameFile(path, archive)) writer.AddFile(path, name);
    }
  }
}

bool Report(const char* routine, const std::exception& e) {
  WriteLog(std::string("[") + routine + "]: " + e.what());
  return false;
}

}  // namespace

bool ZipFiles(const TZipOptions* Zip, const std::vector<std::string>& Files, const std::string& ZipName) {
  try {
    bool storePaths = Zip && Zip->StorePaths;
    platform::ZipWriter writer(AbsoluteNative(ZipName));
    for (const std::string& line : Files) {
      if (platform::Trim(line).empty()) continue;
      fs::path file = AbsoluteNative(line);
      if (!platform::FileExists(file)) throw platform::ZipError("The file \"" + line + "\" does not exist");
      // relative_path() drops the root: "/home/a/b.txt" is stored as "home/a/b.txt", or as "b.txt"
      // without paths.
      writer.AddFile(file, storePaths ? file.relative_path().generic_string() : file.filename().string());
    }
    // Closed inside the try block, so an exception while finishing the archive also gives false.
    writer.Close();
    return true;
  } catch (const std::exception& e) {
    return Report("ZipFiles", e);
  }
}

bool UnzipAll(const TZipOptions* Zip, const std::string& ZipName, const std::string& DestDir) {
  try {
    // A copy, so the callback set next does not change the caller's options.
    platform::ZipExtractLimits limits = Zip ? Zip->Limits : platform::ZipExtractLimits{};
    limits.onSkipped = [](const std::string& why) { WriteLog("[UnzipAll]: " + why); };
    platform::ExtractZip(platform::ToNativePath(ZipName), AbsoluteNative(DestDir), limits);
    return true;
  } catch (const std::exception& e) {
    return Report("UnzipAll", e);
  }
}

bool ZipFolder(int RootMode, const TZipOptions* Zip, const std::string& Folder, const TZipProgress& OnProgress,
               const std::string& ZipName) {
  try {
    fs::path folder = AbsoluteNative(Folder);
    if (!platform::DirectoryExists(folder)) throw platform::ZipError("The folder \"" + Folder + "\" does not exist");
    // By default names begin with the folder's own name: "/data/book" gives "book/". Mode 1 gives
    // no prefix. Another nonzero mode counts from RootDir: "/data/a/b" under "/data" gives "a/b/";
    // without a RootDir the parent stays the root.
    fs::path root = folder.parent_path();
    if (RootMode == 1)
      root = folder;
    else if (RootMode != 0 && Zip && !Zip->RootDir.empty())
      root = AbsoluteNative(Zip->RootDir);

    std::string prefix;
    if (root != folder) {
      fs::path relative = folder.lexically_relative(root);
      prefix = relative.generic_string();
      // An empty result or one that begins with ".." means the folder lies outside the root, and
      // such a prefix would lead out of the archive's own tree.
      if (relative.empty() || prefix == "." || prefix.rfind("..", 0) == 0)
        throw platform::ZipError("The folder \"" + Folder + "\" is not inside the root folder \"" + root.string() +
                                 "\"");
      prefix += "/";
    }

    fs::path archive = AbsoluteNative(ZipName);
    platform::ZipWriter writer(archive);
    if (OnProgress) writer.SetProgress(OnProgress);
    if (!prefix.empty()) writer.AddFolder(prefix);
    // The archive's path goes along so that an archive created inside the folder is not packed
    // into itself.
    AddTree(writer, folder, prefix, archive, 0);
    writer.Close();
    return true;
  } catch (const std::exception& e) {
    return Report("ZipFolder", e);
  }
}
