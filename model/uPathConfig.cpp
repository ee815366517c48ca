/*
 * Keeps named folder texts and one switch in a single global object and mirrors them as flat
 * elements of an XML file. Loading and saving both fetch the document through LoadFile, which
 * first supplies a default file when there is none to parse. SetField is the one place where
 * element names meet members. Loading fills a copy and assigns it at the end, and saving writes
 * the file before it touches the object, so an exception on either path leaves the object's values
 * as they were.
 */
#include "model/uPathConfig.h"

#include <system_error>

#include "model/NymLog.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/text.h"
#include "platform/user_folders.h"
#include "platform/xml.h"

namespace fs = std::filesystem;

TPathConfig* PathConfig = nullptr;

namespace {

// Gives a pointer to the member named by key, or null. CheckUpdate is not in the table because it
// is no string; SetField handles it.
std::string TPathConfig::*PathField(const std::string& key) {
  static const std::pair<const char*, std::string TPathConfig::*> fields[] = {
      {"ImgPath", &TPathConfig::ImgPath},       {"SWFPath", &TPathConfig::SWFPath},
      {"VidPath", &TPathConfig::VidPath},       {"PDFPath", &TPathConfig::PDFPath},
      {"SoundPath", &TPathConfig::SoundPath},   {"ProjectPath", &TPathConfig::ProjectPath},
      {"OutputPath", &TPathConfig::OutputPath}, {"BgPath", &TPathConfig::BgPath},
      {"LogoPath", &TPathConfig::LogoPath},     {"OtherPath", &TPathConfig::OtherPath},
  };
  for (const auto& [name, field] : fields)
    if (key == name) return field;
  return nullptr;
}

// Sets the field named `key`; false when no field has that name.
bool SetField(TPathConfig& config, const std::string& key, const std::string& value) {
  if (auto field = PathField(key)) {
    config.*field = value;
    return true;
  }
  // The conversion raises before the assignment, so a bad text leaves the field unchanged.
  if (key == "CheckUpdate") {
    config.CheckUpdate = PathConfigTextToBool(value);
    return true;
  }
  return false;
}

void EnsureInstance() {
  if (!PathConfig) PathConfig = new TPathConfig();
}

// A name the file can carry as an element: a letter or "_" first, then letters, digits, "_", "-", ".".
bool IsElementName(const std::string& name) {
  // Without this test an empty name would pass, since the loop would have nothing to reject.
  if (name.empty()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    bool other = (c >= '0' && c <= '9') || c == '-' || c == '.';
    // A digit, "-" or "." is refused at index 0 only: "a1" passes, "1a" does not. Bytes of
    // non-ASCII letters fall outside both sets and are refused.
    if (!letter && !(i > 0 && other)) return false;
  }
  // The XML standard reserves names that begin with these letters.
  return !platform::StartsWithText(name, "xml");
}

// The file's document; a missing file is first written with the defaults, a malformed one is set
// aside and replaced by the defaults, so the program always starts.
platform::XmlDocument LoadFile(const char* operation) {
  const fs::path file = PathConfigFile();
  if (!platform::FileExists(file)) CreateDefaultPathConfig();
  try {
    return platform::XmlDocument::LoadFromFile(file);
  } catch (const platform::XmlError& e) {
    fs::path kept = file;
    // Appends to the file name itself; the "/" operator would have made a child path.
    kept += ".bad";
    // An earlier kept file would block the rename below, so just the latest malformed one
    // survives.
    platform::DeleteFileAt(kept);
    bool saved = platform::RenameNoReplace(file, kept);
    WriteLog(std::string("[") + operation + "]: Error: " + e.what() + " - the default settings replace it" +
             (saved ? "; the old file is kept as " + kept.filename().string() : ""));
    CreateDefaultPathConfig();
    // Outside the try block, so a second failure reaches the caller instead of starting another
    // round.
    return platform::XmlDocument::LoadFromFile(file);
  }
}

std::string FolderWithSeparator(const fs::path& folder) {
  return platform::IncludeTrailingSeparator(folder.string(), '/');
}

}  // namespace

fs::path PathConfigFile() { return platform::StateFolder(platform::StateFolderKind::Config) / "data.cfg"; }

bool PathConfigTextToBool(const std::string& text) {
  if (platform::SameText(text, "True")) return true;
  if (platform::SameText(text, "False")) return false;
  // Words are tried before numbers: "0" gives false, "-1" and "2.5" give true.
  if (auto number = platform::TryTextToFloat(text)) return *number != 0;
  throw platform::ConvertError("'" + text + "' is not a valid boolean value");
}

void CreateDefaultPathConfig() {
  const std::string pictures = FolderWithSeparator(platform::UserFolder(platform::UserFolderKind::Pictures));
  const std::string music = FolderWithSeparator(platform::UserFolder(platform::UserFolderKind::Music));
  const fs::path vemra = platform::UserFolder(platform::UserFolderKind::Documents) / "Vemra";
  const fs::path projects = vemra / "Vemra Project";
  const fs::path output = vemra / "Vemra Output";
  // The defaults are written even when these folders cannot be made.
  std::error_code ec;
  // create_directory makes a single level, so the parent comes first. An existing folder is not an
  // error here.
  fs::create_directory(vemra, ec);
  fs::create_directory(projects, ec);
  fs::create_directory(output, ec);

  platform::XmlDocument xml;
  platform::XmlNode root = xml.CreateRoot("Path");
  const std::pair<const char*, std::string> defaults[] = {
      {"ImgPath", pictures},
      {"SWFPath", pictures},
      {"VidPath", pictures},
      {"SoundPath", music},
      {"ProjectPath", projects.string()},
      {"OutputPath", output.string()},
      {"BgPath", (platform::ProgramFolder() / "res" / "background" / "static").string()},
      {"LogoPath", pictures},
      {"OtherPath", pictures},
      {"CheckUpdate", "True"},
  };
  for (const auto& [key, value] : defaults) root.AppendChild(key).SetText(value);
  xml.SaveToFile(PathConfigFile(), platform::kXmlFile);
}

void LoadPathConfig() {
  EnsureInstance();
  platform::XmlDocument xml = LoadFile("LoadPathConfig");
  // Starting from the current values lets a field without an element keep its value, as PDFPath
  // does with the default file.
  TPathConfig read = *PathConfig;
  // Elements that name no field are passed over; of two with the same name, the later one wins.
  for (platform::XmlNode child : xml.Root().ChildElements()) SetField(read, child.Name(), child.Text());
  *PathConfig = read;
}

void SavePathConfigValue(const std::string& Key, const std::string& Value) {
  if (!IsElementName(Key)) throw platform::ConvertError("'" + Key + "' is not a valid setting name");
  EnsureInstance();
  // The file is read again rather than rebuilt from the object, so elements without a field
  // survive the save.
  platform::XmlDocument xml = LoadFile("SavePathConfigValue");
  platform::XmlNode root = xml.Root();
  platform::XmlNode target = root.FindChild(Key);
  if (!target) target = root.AppendChild(Key);
  target.SetText(Value);
  xml.SaveToFile(PathConfigFile(), platform::kXmlFile);
  SetField(*PathConfig, Key, Value);
}

void FreePathConfig() {
  // Deleting null does nothing, so a second call is harmless; the reset lets a later load make a
  // new instance.
  delete PathConfig;
  PathConfig = nullptr;
}
