#pragma once
// The book languages the add-language dialog works with, without widgets: the list of known codes
// (res/langcode.xml), the flag pictures (res/flags, one "<code>.png" each) and the installed
// languages (res/languages, one folder each).
#include <string>
#include <vector>

struct TLanguageCode {
  std::string code;
  std::string name;
};

// The children of the root of res/langcode.xml in order (text: the code; "name": its display name).
// Raises platform::IOError when the file is missing, platform::XmlError when it is not well-formed.
// At most kMaxLanguageCodes.
constexpr size_t kMaxLanguageCodes = 2000;
std::vector<TLanguageCode> ReadLanguageCodes(const std::string& file);
std::string LanguageCodeFile();

// Folders in the program folder, with a trailing separator.
std::string FlagsFolder();
std::string LanguagesFolder();

// FlagsFolder() + the code in lower case + ".png".
std::string FlagFileOf(const std::string& code);
// True when the path contains the flags folder's full path.
bool IsInFlagsFolder(const std::string& path);

// True when the code is one of the known codes (exactly) and can name a folder and a file.
bool IsKnownLanguageCode(const std::vector<TLanguageCode>& codes, const std::string& code);

// Gives every *.xml file of the language folder the folder's name as the root's "id", and in
// "magazine.xml" the first element named "LNG_LANGUAGE_NAME" the folder's name as its text. A file
// that cannot be read raises (platform::IOError or XmlError); the files before it keep their stamp.
void StampLanguageFiles(const std::string& folder);
