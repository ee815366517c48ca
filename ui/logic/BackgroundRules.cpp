/*
 * Turns the background library on disk into categories and cells, and a picked cell into settings
 * of the background. ListBackgroundCategory pairs each picture with its thumbnail,
 * ChosenBackgroundFile finds the file a cell stands for, and ApplyBackgroundChoice stores it. An
 * empty result from ChosenBackgroundFile means there is nothing to apply; it has to be checked
 * first, because ApplyBackgroundChoice does not test whether the chosen file exists.
 */
#include "ui/logic/BackgroundRules.h"

#include <algorithm>

#include "model/NymUtils.h"
#include "model/QBProjects.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/text.h"

namespace {

constexpr const char* kThumbEnding = "_thumb.jpg";

bool Exists(const std::string& file) { return platform::FileExists(platform::ToNativePath(file)); }

// "X_thumb.jpg" -> "X.jpg".
std::string PictureOfThumb(const std::string& thumb) {
  // Cuts off ten characters without looking at them, so the caller must have tested the ending.
  return thumb.substr(0, thumb.size() - std::char_traits<char>::length(kThumbEnding)) + ".jpg";
}

}  // namespace

std::string BackgroundLibraryFolder() {
  return platform::FromNativePath(platform::ProgramFolder() / "res" / "background", '/') + "/";
}

std::vector<std::string> ExtraBackgroundCategories(const std::string& libraryFolder, const std::string& dynamicName,
                                                   const std::string& staticName) {
  std::vector<std::string> folders;
  GetSubFolders(libraryFolder, folders);
  std::vector<std::string> out;
  for (const std::string& name : folders) {
    // Folder entries that are no categories: the two directory links and version control data.
    if (name == "." || name == ".." || platform::SameText(name, ".svn")) continue;
    if (platform::SameText(name, dynamicName) || platform::SameText(name, staticName)) continue;
    out.push_back(name);
  }
  return out;
}

std::vector<TBackgroundCell> ListBackgroundCategory(const std::string& folder) {
  std::vector<std::string> files;
  FindFilesByExt(folder, ".jpg", files, true);
  // Sorted before the limit is applied, so a very large folder keeps its first names and not a
  // chance selection.
  std::sort(files.begin(), files.end());
  std::vector<TBackgroundCell> cells;
  for (const std::string& file : files) {
    if (cells.size() >= kMaxBackgroundCells) break;
    const bool isThumb = platform::EndsWithText(file, kThumbEnding);
    // A thumbnail without its picture stays in the list as a cell of its own.
    if (isThumb && Exists(PictureOfThumb(file))) continue;
    TBackgroundCell cell;
    cell.file = file;
    const std::string thumb = platform::ChangeFileExt(file, "") + kThumbEnding;
    // With "sky.jpg" and "sky_thumb.jpg" present, the cell shows the small file while `file`
    // remains "sky.jpg". A lone thumbnail shows itself.
    cell.shown = !isThumb && Exists(thumb) ? thumb : file;
    cell.caption = platform::ChangeFileExt(platform::ExtractFileName(file), "");
    cells.push_back(cell);
  }
  return cells;
}

std::string ChosenBackgroundFile(const TBackgroundCell& cell, TBackgroundSheet sheet) {
  std::string chosen = cell.file;
  if (sheet == TBackgroundSheet::Dynamic) {
    // A moving background is an SVG picture with its own animation; a library that still holds a
    // movie of that name gets the movie.
    chosen = platform::ChangeFileExt(cell.file, ".svg");
    // The movie name is only a fallback; whether it exists is settled by the test at the end.
    if (!Exists(chosen)) chosen = platform::ChangeFileExt(cell.file, ".swf");
  } else if (platform::EndsWithText(chosen, kThumbEnding) && Exists(PictureOfThumb(chosen))) {
    // The listing already leaves out such thumbnails, so this matters for a picture that turned up
    // after the cell was made.
    chosen = PictureOfThumb(chosen);
  }
  return Exists(chosen) ? chosen : std::string();
}

void ApplyBackgroundChoice(TQBBasicBg& background, const std::string& chosen, TBackgroundSheet sheet) {
  const std::string ini = platform::ChangeFileExt(chosen, ".ini");
  if (Exists(ini)) {
    // Both values are read before anything changes, so a file that cannot be read changes nothing.
    const platform::IniFile file(platform::ToNativePath(ini));
    // On the static sheet a companion without "filltype" gives an empty fill type; the file's name
    // is not consulted then.
    std::string filltype = sheet == TBackgroundSheet::Static ? file.ReadString("info", "filltype", "") : "stretch";
    std::string grid = file.ReadString("info", "scale9grid", "");
    background.filename = chosen;
    background.filltype = std::move(filltype);
    background.scale9grid = std::move(grid);
    return;
  }
  background.filename = chosen;
  const std::string name = platform::ExtractFileName(chosen);
  // Only the name without its folder counts: "tile_wood.jpg" is tiled, while "wood.jpg" in a
  // folder "tiles" is stretched.
  if (platform::StartsWithText(name, "tile")) {
    background.filltype = "tile";
  } else if (platform::StartsWithText(name, "center")) {
    background.filltype = "center";
  } else {
    background.filltype = "stretch";
  }
}
