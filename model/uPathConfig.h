#pragma once
// The folders the user last picked in each kind of file dialog, and the update-check switch, kept
// across runs in data.cfg in the program folder:
//   <?xml version="1.0" encoding="UTF-8"?>
//   <Path>
//     <ImgPath>/home/u/Pictures/</ImgPath>
//     ...
//     <CheckUpdate>True</CheckUpdate>
//   </Path>
// Element names are the field names, matched exactly (case-sensitive). The folders are native paths
// of this machine, as the file dialogs give them. Main thread only.
#include <filesystem>
#include <string>

class TPathConfig {
 public:
  std::string ImgPath;
  std::string SWFPath;
  std::string VidPath;
  std::string PDFPath;
  std::string SoundPath;
  std::string ProjectPath;
  std::string OutputPath;
  std::string BgPath;
  std::string LogoPath;
  std::string OtherPath;
  bool CheckUpdate = false;
};

// The one instance, made by the first LoadPathConfig or SavePathConfigValue; null before.
extern TPathConfig* PathConfig;

// Where the file lives: data.cfg in the program folder.
std::filesystem::path PathConfigFile();

// Makes sure the instance and the file exist (writing the default file when it is missing) and
// reads the file into the instance. A file that is not well-formed XML is kept as data.cfg.bad,
// logged, and replaced by the default file. Raises platform::IOError when the file cannot be read
// or written, and platform::ConvertError for a CheckUpdate text that is not a Boolean (the instance
// then keeps its values).
void LoadPathConfig();

// Stores one value in the file (the first element named Key gets the text, else a new last element
// is added) and in the instance's field of that name; a key that names no field is kept in the file
// only. Booleans are the texts "True" and "False". Raises like LoadPathConfig; a Key that cannot be
// an XML element name raises platform::ConvertError before anything is written.
void SavePathConfigValue(const std::string& Key, const std::string& Value);

// Frees the instance and clears PathConfig.
void FreePathConfig();

// Writes the default file: the user's pictures folder for images, SWF, videos, logos and other
// files, the music folder for sounds, "Vemra/Vemra Project" and "Vemra/Vemra Output" in the
// documents folder (created when missing) for projects and output, the program's
// res/background/static for backgrounds, and CheckUpdate True. No PDFPath.
void CreateDefaultPathConfig();

// The classic Boolean conversion of the file: "True" or "False" in any letter case, or a number
// (0 is false, any other number true). Raises platform::ConvertError
// ("'%s' is not a valid boolean value") otherwise.
bool PathConfigTextToBool(const std::string& text);
