/*
 * Finds the stage size of element files and maps stored movie names to installed SVG pictures. For
 * sizes, the extension decides between the XML reading here and the SWF reader. For names, a
 * stored path is cut into parts and matched from its end; only the names that matter are carried
 * over to the current program folder, where Picture looks for the file. A lookup that finds
 * nothing gives an empty text.
 */
#include "model/LibraryFiles.h"

#include <cmath>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "model/NymLog.h"
#include "model/SWFStreamReader.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace {

// Library pictures are small; anything larger is not one of ours.
constexpr uint64_t kMaxSvgBytes = 1 << 20;
// Upper limit for one side in pixels; it also keeps the later conversion to int in range.
constexpr double kMaxStageSide = 8192;
// Bounds the directory walk in Picture; a match beyond this many entries is not found.
constexpr int kMaxFolderEntries = 10000;

bool Exists(const std::string& file) { return !file.empty() && platform::FileExists(platform::ToNativePath(file)); }

// "120", "120px", "120.5" -> the number; anything else (percentages, other units) -> nothing.
std::optional<double> Length(std::string text) {
  text = platform::Trim(text);
  if (platform::EndsWithText(text, "px")) text.resize(text.size() - 2);
  if (text.empty()) return std::nullopt;
  const std::optional<double> value = platform::TryTextToFloat(text);
  if (!value || !std::isfinite(*value) || *value <= 0 || *value > kMaxStageSide) return std::nullopt;
  return value;
}

// Empty parts are dropped, so doubled or trailing separators do not shift the positions counted
// from the end.
std::vector<std::string> PathParts(const std::string& path) {
  std::vector<std::string> parts;
  for (const std::string& part : platform::Split(platform::ReplaceAll(path, "/", "\\"), '\\'))
    if (!part.empty()) parts.push_back(part);
  return parts;
}

// Refusing separators, the colon and the dot names keeps a stored name from leading out of the
// folder it is appended to.
bool PlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos;
}

bool IsMovieName(const std::string& name) {
  return PlainName(name) && platform::SameText(platform::ExtractFileExt(name), ".swf");
}

// The program's res\ folder.
std::string ResFolder() {
  const std::string elements = GetResElementsPath(true);
  // Cuts the length of "elements\" off the end without comparing, so the path must end that way.
  return elements.substr(0, elements.size() - std::string("elements\\").size());
}

// The picture of the movie's name in the folder; names saved on Windows may differ in case.
std::string Picture(const std::string& folder, const std::string& movie) {
  const std::string name = platform::ChangeFileExt(movie, ".svg");
  if (Exists(folder + name)) return folder + name;
  // With an error code, a missing folder ends the walk and gives an empty text, not an exception.
  std::error_code ec;
  int seen = 0;
  for (auto it = std::filesystem::directory_iterator(platform::ToNativePath(folder), ec);
       !ec && it != std::filesystem::directory_iterator() && ++seen <= kMaxFolderEntries; it.increment(ec)) {
    const std::string found = it->path().filename().string();
    // Returns the spelling found on disk, since the stored one did not match a file.
    if (platform::SameText(found, name) && it->is_regular_file(ec)) return folder + found;
  }
  return {};
}

}  // namespace

bool IsSVGFile(const std::string& FileName) { return platform::SameText(platform::ExtractFileExt(FileName), ".svg"); }

bool GetSVGSize(const std::string& FileName, int& Width, int& Height) {
  Width = Height = 0;
  try {
    const platform::XmlDocument doc =
        platform::XmlDocument::LoadFromFile(platform::ToNativePath(FileName), kMaxSvgBytes);
    const platform::XmlNode root = doc.Root();
    if (root.Name() != "svg") return false;
    std::optional<double> w = Length(root.Attribute("width")), h = Length(root.Attribute("height"));
    // One unusable side is enough to take both from the viewBox: width "100%", height "300" and
    // viewBox "0 0 640 480" give 640 x 480.
    if (!w || !h) {
      const std::vector<std::string> box =
          platform::Split(platform::ReplaceAll(root.Attribute("viewBox"), ",", " "), ' ');
      std::vector<double> numbers;
      for (const std::string& part : box)
        if (!part.empty())
          if (const auto value = platform::TryTextToFloat(part)) numbers.push_back(*value);
      if (numbers.size() != 4) return false;
      // Going back through Length applies the same range test to the viewBox numbers.
      w = Length(platform::FloatToText(numbers[2]));
      h = Length(platform::FloatToText(numbers[3]));
      if (!w || !h) return false;
    }
    Width = static_cast<int>(platform::Round(*w));
    Height = static_cast<int>(platform::Round(*h));
    // A side such as 0.4 passes Length but rounds to 0, so the result is tested again.
    return Width > 0 && Height > 0;
  } catch (const std::exception& error) {
    WriteLog("[GetSVGSize]: \"" + platform::ToSlashes(FileName) + "\": " + error.what());
    return false;
  }
}

bool GetElementFileSize(const std::string& FileName, int& Width, int& Height) {
  if (IsSVGFile(FileName)) return GetSVGSize(FileName, Width, Height);
  return GetSWFSize(FileName, Width, Height);
}

std::string InstalledLibraryPicture(const std::string& StoredPath) {
  const std::vector<std::string> parts = PathParts(StoredPath);
  const size_t n = parts.size();
  // Makes the indexes down to n - 3 valid; the rules that look at n - 4 test for a fourth part
  // themselves.
  if (n < 3 || !IsMovieName(parts[n - 1])) return {};
  const std::string& movie = parts[n - 1];
  // Example: "D:/Old/res/elements/Cars/Bus.swf" ends in res, elements, Cars, Bus.swf and leads to
  // Bus.svg in the installed Cars folder; "D:/Old" plays no part.
  if (n >= 4 && platform::SameText(parts[n - 4], "res") && platform::SameText(parts[n - 3], "elements") &&
      PlainName(parts[n - 2]))
    return Picture(GetResElementsPath(true) + parts[n - 2] + "\\", movie);
  if (platform::SameText(parts[n - 3], "res") && platform::SameText(parts[n - 2], "effect"))
    return Picture(GetResEffectPath(true), movie);
  if (n >= 4 && platform::SameText(parts[n - 4], "res") && platform::SameText(parts[n - 3], "background") &&
      platform::SameText(parts[n - 2], "dynamic"))
    return Picture(ResFolder() + "background\\dynamic\\", movie);
  return {};
}

std::string InstalledPreloaderPicture(const std::string& PreloaderName) {
  if (!PlainName(PreloaderName)) return {};
  const std::string ext = platform::ExtractFileExt(PreloaderName);
  if (!platform::SameText(ext, ".swf") && !platform::SameText(ext, ".svg")) return {};
  // Picture replaces the extension, so both accepted spellings look for the same .svg file.
  return Picture(GetResPreloaderPath(true), PreloaderName);
}
