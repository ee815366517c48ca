#pragma once
// Names of every folder and file of the program's resources and of the working book.
//
// Every getter takes `Absolute`:
// - false gives the relative form, a stored text with "\" separators ("res\pages\"): relative to the
//   working book (the working folder's "files\") for the GetWork... getters, relative to the program
//   folder for the GetRes... getters, and relative to the working folder itself for
//   GetWorkFrameworkSWF, GetWorkBookSWF, GetWorkPageEditorSWF, GetWorkPageEditorSingleSWF and
//   GetWorkIndexHTML. These are the texts the book model, the settings and the project file keep.
// - true gives the full form, BaseFolder followed by the same kind of "\"-separated text
//   ("\opt\turnleaf\Temp\files\res\pages\"). It names a file of this machine: hand it to
//   platform::ToNativePath before opening or creating anything, e.g.
//       platform::ToNativePath(GetWorkPagesPath(true) + "page1.jpg")
//   The same text can be joined further with "\" or "/" names first.
// Folder texts always end with "\". Nothing here touches the file system except the two routines of
// the player's temporary mode and the installed program's per-user copies (languages, own themes).
//
// State is written by the main thread only: at start, when the player enters temporary mode, and by
// the authoring window before each publish. Worker threads read it freely while it does not change.
#include <filesystem>
#include <string>

// The program folder as a "\"-separated text ending with "\"; the system temporary folder in the
// player's temporary mode. Filled from platform::ProgramFolder() by InitializePathGetter, or by the
// first getter that finds it empty.
extern std::string BaseFolder;
// The folder the working folder "Temp\" lies in when it is not the program folder (the installed
// program keeps it in the user's cache folder); empty means BaseFolder. Set by InitializePathGetter.
extern std::string WorkBaseFolder;
// The name of the working folder in temporary mode: a new GUID text with braces.
extern std::string WorkFolderName;
// Temporary mode, set only by the player.
extern bool UseTempWorkFolder;
// Set by the authoring window at the start of every publish: true while an APP output is written.
extern bool PublishAsApp;

// Program start: BaseFolder from the program folder, both modes off.
void InitializePathGetter();
// Program end: clears BaseFolder and WorkFolderName.
void FinalizePathGetter();

// The player's temporary mode: BaseFolder becomes the system temporary folder and WorkFolderName a
// new GUID; the working folder is created there, empty, readable by this user only (mode 0700), and
// never an existing folder. Returns its native path. Raises platform::IOError when it cannot be made.
std::filesystem::path EnterTempWorkFolderMode();
// Deletes the temporary working folder tree (links are removed, never followed). True when gone.
bool DeleteTempWorkFolder();

// "Temp\" (normal) or WorkFolderName + "\" (temporary); with Absolute, BaseFolder in front.
std::string GetWorkFolder(bool Absolute);
// The folder that holds a book's files inside the book root `Folder`: Folder + "files\", or Folder
// itself while PublishAsApp is set. `Folder` ends with a separator.
std::string GetBookFilesFolder(const std::string& Folder);

// Working book (relative to its "files\" folder).
std::string GetWorkFilesPath(bool Absolute);  // relative form: a single "\"
std::string GetWorkResPath(bool Absolute);
std::string GetWorkPagesPath(bool Absolute);
std::string GetWorkThumbnailsPath(bool Absolute);
std::string GetWorkToolbarPath(bool Absolute);
std::string GetWorkPlayerSkinPath(bool Absolute);
std::string GetWorkNavBarPath(bool Absolute);
std::string GetWorkNavBtnPath(bool Absolute);
std::string GetWorkLogoPath(bool Absolute);
std::string GetWorkBackgroundPath(bool Absolute);
std::string GetWorkSoundsPath(bool Absolute);
std::string GetWorkThumbSWFPath(bool Absolute);
std::string GetWorkJsPath(bool Absolute);
std::string GetWorkLanguagesPath(bool Absolute);
std::string GetWorkFlagsPath(bool Absolute);
std::string GetWorkDownloadsPath(bool Absolute);
std::string GetWorkMobilePath(bool Absolute);
std::string GetWorkMobileRootPath(bool Absolute);
std::string GetWorkMobileIndexHTML(bool Absolute);
std::string GetWorkTocPath(bool Absolute);
std::string GetWorkTocXML(bool Absolute);
std::string GetWorkSearchPath(bool Absolute);
std::string GetWorkSearchTxt(bool Absolute);
std::string GetWorkNavBarInfoIni(bool Absolute);
std::string GetWorkNavBtnInfoIni(bool Absolute);
std::string GetWorkMagSWF(bool Absolute);
std::string GetWorkInputPNG(bool Absolute);
std::string GetWorkExpressInstallSWF(bool Absolute);
std::string GetWorkSwfAddressJS(bool Absolute);
std::string GetWorkSwfObjectJS(bool Absolute);

// Working folder (relative to the working folder itself).
std::string GetWorkFrameworkSWF(bool Absolute);
std::string GetWorkBookSWF(bool Absolute);
std::string GetWorkPageEditorSWF(bool Absolute);
std::string GetWorkPageEditorSingleSWF(bool Absolute);
std::string GetWorkIndexHTML(bool Absolute);

// Program resources (relative to the program folder).
std::string GetResLayoutPath(bool Absolute);
std::string GetResLayoutItemPath(bool Absolute, const std::string& Name);
std::string GetResPreloaderPath(bool Absolute);
std::string GetResOtherPath(bool Absolute);
std::string GetResNavBarPath(bool Absolute);
std::string GetResNavBtnPath(bool Absolute);
std::string GetResTemplatesPath(bool Absolute);
std::string GetResTemplatePath(bool Absolute, const std::string& Name);
std::string GetResElementsPath(bool Absolute);
std::string GetResEffectPath(bool Absolute);
std::string GetResThumbStylePath(bool Absolute);
std::string GetResLanguagesPath(bool Absolute);
std::string GetResFlagsPath(bool Absolute);
std::string GetResMobileTemplatePath(bool Absolute);  // relative form "mobile\", full form ...res\files\mobile\ .
std::string GetResCustomJPG(bool Absolute);
std::string GetResFrameworkSWF(bool Absolute);
std::string GetResBookSWF(bool Absolute);
std::string GetResPageEditorSWF(bool Absolute);
std::string GetResNavBarInfoIni(bool Absolute, const std::string& Name);
std::string GetResNavBtnInfoIni(bool Absolute, const std::string& Name);
std::string GetResMagSWF(bool Absolute);
std::string GetAppIconPath(bool Absolute);
std::string GetResInputPNG(bool Absolute);
std::string GetResIndexHTML(bool Absolute);
std::string GetResExpressInstallSWF(bool Absolute);
std::string GetResSwfAddressJS(bool Absolute);
std::string GetResSwfObjectJS(bool Absolute);
std::string GetResAppBundlePath(bool Absolute);

// Text routines of the path code. Both replace every occurrence, case-sensitive; texts are UTF-8,
// so no character is lost (the wide form is kept for its callers).
std::string StringReplaceAll(const std::string& Text, const std::string& Pattern, const std::string& Replacement);
std::string WideStringReplaceAll(const std::string& Text, const std::string& Pattern, const std::string& Replacement);
// True when the path is absolute: a drive letter, a "\\server\share" prefix, or a leading separator.
bool PathHasDrive(const std::string& Path);
// A relative path with "/" for every "\" (res\pages\ -> res/pages/); absolute paths unchanged.
std::string ToWebPath(const std::string& Path);
// Every "/" replaced by "\".
std::string ToWindowsPath(const std::string& Path);
