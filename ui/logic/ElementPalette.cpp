/*
 * Lists preview pictures from the installed resource folders and maps a preview back to the
 * element and caption it stands for. The listings return full preview paths, and PaletteElementOf
 * and PaletteCaptionOf derive their results from such a path.
 */
#include "ui/logic/ElementPalette.h"

#include <algorithm>

#include "model/NymUtils.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace {

std::vector<std::string> Previews(const std::string& folder) {
  std::vector<std::string> files;
  FindFilesByExt(folder, "jpg", files, true);
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

std::vector<std::string> ClipartCategories() {
  std::vector<std::string> names;
  GetSubFolders(GetResElementsPath(true), names);
  return names;
}

std::vector<std::string> ClipartFiles(const std::string& category) {
  // The name becomes part of a path, so "..", "a/b" and the like are refused to keep the search
  // inside the elements folder.
  if (category.empty() || category == "." || category == ".." || category.find_first_of("/\\") != std::string::npos)
    return {};
  return Previews(GetResElementsPath(true) + category + "/");
}

std::vector<std::string> EffectFiles() { return Previews(GetResEffectPath(true)); }

std::string PaletteElementOf(const std::string& preview) {
  const std::string picture = platform::ChangeFileExt(preview, ".svg");
  if (platform::FileExists(platform::ToNativePath(picture))) return picture;
  // Returned without a check that the movie exists.
  return platform::ChangeFileExt(preview, ".swf");
}

std::string PaletteCaptionOf(const std::string& preview) {
  return platform::ChangeFileExt(platform::ExtractFileName(preview), "");
}
