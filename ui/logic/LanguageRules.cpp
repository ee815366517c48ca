#include "ui/logic/LanguageRules.h"

#include <algorithm>

#include "model/NymUtils.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "ui/logic/ResourceNames.h"

namespace {

std::string ProgramSubfolder(const char* a, const char* b) {
  return platform::FromNativePath(platform::ProgramFolder() / a / b, '/') + "/";
}

}  // namespace

std::string LanguageCodeFile() {
  return platform::FromNativePath(platform::ProgramFolder() / "res" / "langcode.xml", '/');
}
std::string FlagsFolder() { return ProgramSubfolder("res", "flags"); }
std::string LanguagesFolder() { return ProgramSubfolder("res", "languages"); }

std::vector<TLanguageCode> ReadLanguageCodes(const std::string& file) {
  const platform::XmlDocument doc = platform::XmlDocument::LoadFromFile(platform::ToNativePath(file));
  std::vector<TLanguageCode> codes;
  for (const platform::XmlNode& child : doc.Root().ChildElements()) {
    if (codes.size() >= kMaxLanguageCodes) break;
    codes.push_back({child.Text(), child.Attribute("name")});
  }
  return codes;
}

std::string FlagFileOf(const std::string& code) { return FlagsFolder() + platform::AsciiLowerCase(code) + ".png"; }

bool IsInFlagsFolder(const std::string& path) {
  const std::string folder = FlagsFolder();
  const std::string unified = platform::ReplaceAll(path, "\\", "/");
  return unified.find(folder) != std::string::npos;
}

bool IsKnownLanguageCode(const std::vector<TLanguageCode>& codes, const std::string& code) {
  if (!IsPlainResourceName(code)) return false;
  return std::any_of(codes.begin(), codes.end(), [&code](const TLanguageCode& c) { return c.code == code; });
}

void StampLanguageFiles(const std::string& folder) {
  std::string unified = platform::ReplaceAll(folder, "\\", "/");
  while (unified.size() > 1 && unified.back() == '/') unified.pop_back();
  const std::string code = ExtractLastName(unified);
  std::vector<std::string> files;
  FindFilesByExt(unified + "/", ".xml", files, true);
  std::sort(files.begin(), files.end());
  for (const std::string& file : files) {
    platform::XmlDocument doc = platform::XmlDocument::LoadFromFile(platform::ToNativePath(file));
    platform::XmlNode root = doc.Root();
    root.SetAttribute("id", code);
    if (platform::SameText(platform::ExtractFileName(file), "magazine.xml")) {
      for (platform::XmlNode child : root.ChildElements()) {
        if (child.Attribute("name") == "LNG_LANGUAGE_NAME") {
          child.SetText(code);
          break;
        }
      }
    }
    doc.SaveToFile(platform::ToNativePath(file));
  }
}
