#pragma once
// The three archive routines the rest of the program uses: packing a list of files, packing a
// whole folder tree, and unpacking an archive into a folder. Each returns false when the archive
// could not be made or read (the reason goes to the log) and never raises. Folders and archives
// are named by explicit paths; the current folder is never consulted or changed.
#include <functional>
#include <string>
#include <vector>

#include "platform/zip.h"

// Settings a caller may pass instead of the defaults.
struct TZipOptions {
  // ZipFiles: keep each file's folders (without the leading "/") in its entry name.
  bool StorePaths = false;
  // ZipFolder with a root mode other than 0 and 1: entry names are relative to this folder,
  // which must contain the folder being packed. Empty: as root mode 0.
  std::string RootDir;
  // UnzipAll: bounds on what one archive may unpack to.
  platform::ZipExtractLimits Limits;
};

// Total progress of a packing run in percent.
using TZipProgress = std::function<void(int percent)>;

// Packs the files named in Files (empty lines are skipped) into ZipName under their bare names.
// Two files with the same name, or a missing file, make it fail.
bool ZipFiles(const TZipOptions* Zip, const std::vector<std::string>& Files, const std::string& ZipName);

// Unpacks every entry of ZipName under DestDir, recreating folders and replacing files. An entry
// that is absolute, leads outside DestDir or is a symbolic link is skipped with a log line; an
// archive that unpacks to more than the limits allow is refused before anything is written.
bool UnzipAll(const TZipOptions* Zip, const std::string& ZipName, const std::string& DestDir);

// Packs Folder's whole tree (folder entries included) into ZipName. RootMode 1: entry names are
// relative to Folder. RootMode 0: they begin with Folder's own name ("languages/en.xml"). Other
// values: relative to Zip->RootDir. The archive itself is never packed into itself, and linked
// folders are not followed.
bool ZipFolder(int RootMode, const TZipOptions* Zip, const std::string& Folder, const TZipProgress& OnProgress,
               const std::string& ZipName);
