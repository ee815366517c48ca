/*
 * Builds backslash-separated path texts for the program's resources and for the book being worked
 * on. Most getters hand a fixed tail to one of three helpers, which return it untouched for the
 * relative form or put a prefix before it: Res the base folder, Work the working folder, Book the
 * working folder plus "files\". The prefixes come from the globals below, so the same call names
 * another place once EnterTempWorkFolderMode has switched them. InitializePathGetter belongs
 * before the first use: a getter that finds BaseFolder empty fills that one, but does not choose
 * WorkBaseFolder.
 */
#include "model/uPathGetter.h"

#include <sys/stat.h>
#include <cerrno>
#include <cstring>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/guid.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/text.h"

std::string BaseFolder;
std::string WorkBaseFolder;
// Holds no trailing separator; GetWorkFolder adds it.
std::string WorkFolderName;
bool UseTempWorkFolder = false;
bool PublishAsApp = false;

namespace {

// Turns a native folder path into the text form used here, "/opt/turnleaf" into "\opt\turnleaf\".
// The closing separator lets callers append names directly.
std::string FolderText(const std::filesystem::path& folder) {
  return platform::IncludeTrailingSeparator(platform::FromNativePath(folder, '\\'), '\\');
}

const std::string& Base() {
  // A fallback for calls made before InitializePathGetter or after FinalizePathGetter. Once the
  // text is filled, calls just read it.
  if (BaseFolder.empty()) BaseFolder = FolderText(platform::ProgramFolder());
  return BaseFolder;
}

// A file or folder of the program's resources.
std::string Res(bool absolute, const std::string& relative) { return absolute ? Base() + relative : relative; }
// A file of the working folder itself.
std::string Work(bool absolute, const std::string& relative) {
  // Tails passed here name "files\" themselves where they need it, unlike those passed to Book.
  return absolute ? GetWorkFolder(true) + relative : relative;
}
// A file or folder of the working book. "files\" is always there, whatever PublishAsApp says.
std::string Book(bool absolute, const std::string& relative) {
  // The relative form leaves "files\" out: GetWorkJsPath gives "js\" or, in full,
  // "\opt\turnleaf\Temp\files\js\". Putting GetWorkFolder(true) before the relative form would
  // therefore miss one level.
  return absolute ? GetWorkFolder(true) + "files\\" + relative : relative;
}

}  // namespace

void InitializePathGetter() {
  BaseFolder = FolderText(platform::ProgramFolder());
  // Cleared first, so that without user state folders GetWorkFolder falls back to BaseFolder even
  // on a repeated call.
  WorkBaseFolder.clear();
  if (platform::UsesUserStateFolders())
    WorkBaseFolder = FolderText(platform::StateFolder(platform::StateFolderKind::Work));
  WorkFolderName.clear();
  UseTempWorkFolder = false;
  PublishAsApp = false;
}

// Leaves the two mode flags as they are. DeleteTempWorkFolder needs WorkFolderName, so it has to
// run before this.
void FinalizePathGetter() {
  BaseFolder.clear();
  WorkBaseFolder.clear();
  WorkFolderName.clear();
}

std::filesystem::path EnterTempWorkFolderMode() {
  const std::string base = FolderText(platform::SystemTempFolder());
  // A new name each try; mkdir refuses an existing entry (a folder or a planted link alike).
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string name = platform::NewGuidText();
    std::filesystem::path folder = platform::ToNativePath(base + name);
    // mkdir tests and creates in one step, so no other process can slip a folder in between. The
    // globals change after it succeeds, which leaves the previous mode intact when this function
    // raises.
    if (::mkdir(folder.c_str(), 0700) == 0) {
      // The resource getters use this base too, so they also point below the temporary folder from
      // here on.
      BaseFolder = base;
      WorkFolderName = name;
      UseTempWorkFolder = true;
      return folder;
    }
    // A taken name is worth another try; other errors, such as a missing permission, would just
    // repeat.
    if (errno != EEXIST)
      throw platform::IOError("Cannot create the folder \"" + folder.string() + "\". " + std::strerror(errno));
  }
  throw platform::IOError("Cannot create a working folder in \"" + platform::SystemTempFolder().string() + "\"");
}

bool DeleteTempWorkFolder() {
  // Keeps the deletion away from the normal "Temp\" folder and, when the name is empty, from the
  // base folder itself. The mode and the name stay set afterwards, so the getters still name the
  // deleted folder.
  if (!UseTempWorkFolder || WorkFolderName.empty()) return false;
  return platform::DeleteTree(platform::ToNativePath(GetWorkFolder(true)));
}

std::string GetWorkFolder(bool Absolute) {
  if (UseTempWorkFolder) {
    // WorkBaseFolder plays no part in this mode; the folder lies directly under BaseFolder.
    std::string w = platform::IncludeTrailingSeparator(WorkFolderName, '\\');
    return Absolute ? Base() + w : w;
  }
  // The relative form is the same wherever the working folder lies, so it does not reveal whether
  // WorkBaseFolder is in use.
  if (!Absolute) return "Temp\\";
  return (WorkBaseFolder.empty() ? Base() : WorkBaseFolder) + "Temp\\";
}

std::string GetBookFilesFolder(const std::string& Folder) {
  if (PublishAsApp) return Folder;
  // The path part of "files\framework.swf" is "files\", so Folder "C:\out\" gives "C:\out\files\".
  // Changing the relative form of GetWorkFrameworkSWF changes this result too.
  return Folder + platform::ExtractFilePath(GetWorkFrameworkSWF(false));
}

// Does not go through Book, which would give an empty text for the relative form instead of "\".
std::string GetWorkFilesPath(bool Absolute) { return Absolute ? GetWorkFolder(true) + "files\\" : "\\"; }
std::string GetWorkResPath(bool Absolute) { return Book(Absolute, "res\\"); }
std::string GetWorkPagesPath(bool Absolute) { return Book(Absolute, "res\\pages\\"); }
std::string GetWorkThumbnailsPath(bool Absolute) { return Book(Absolute, "res\\thumbnails\\"); }
// The toolbar, player skin, logo, background, thumbnail SWF, contents and search getters all give
// this same folder. File names must differ between them, and emptying the folder for one empties
// it for the others.
std::string GetWorkToolbarPath(bool Absolute) { return Book(Absolute, "res\\other\\"); }
std::string GetWorkPlayerSkinPath(bool Absolute) { return Book(Absolute, "res\\other\\"); }
std::string GetWorkNavBarPath(bool Absolute) { return Book(Absolute, "res\\navbar\\"); }
std::string GetWorkNavBtnPath(bool Absolute) { return Book(Absolute, "res\\navbtn\\"); }
std::string GetWorkLogoPath(bool Absolute) { return Book(Absolute, "res\\other\\"); }
std::string GetWorkBackgroundPath(bool Absolute) { return Book(Absolute, "res\\other\\"); }
std::string GetWorkSoundsPath(bool Absolute) { return Book(Absolute, "res\\sounds\\"); }
std::string GetWorkThumbSWFPath(bool Absolute) { return Book(Absolute, "res\\other\\"); }
std::string GetWorkJsPath(bool Absolute) { return Book(Absolute, "js\\"); }
std::string GetWorkLanguagesPath(bool Absolute) { return Book(Absolute, "res\\languages\\"); }
std::string GetWorkFlagsPath(bool Absolute) { return Book(Absolute, "res\\flags\\"); }
std::string GetWorkDownloadsPath(bool Absolute) { return Book(Absolute, "res\\downloads\\"); }
std::string GetWorkMobilePath(bool Absolute) { return Book(Absolute, "res\\mobile\\"); }
// Lies beside "res\" in the book, separate from the "res\mobile\" of GetWorkMobilePath.
std::string GetWorkMobileRootPath(bool Absolute) { return Book(Absolute, "mobile\\"); }
std::string GetWorkMobileIndexHTML(bool Absolute) { return GetWorkMobileRootPath(Absolute) + "index.html"; }
std::string GetWorkTocPath(bool Absolute) { return Book(Absolute, "res\\other\\"); }
// The file getters from here on repeat their folder in the text instead of calling its getter, so
// moving a folder means changing both.
std::string GetWorkTocXML(bool Absolute) { return Book(Absolute, "res\\other\\toc.xml"); }
std::string GetWorkSearchPath(bool Absolute) { return Book(Absolute, "res\\other\\"); }
std::string GetWorkSearchTxt(bool Absolute) { return Book(Absolute, "res\\other\\search.txt"); }
std::string GetWorkNavBarInfoIni(bool Absolute) { return Book(Absolute, "res\\navbar\\info.ini"); }
std::string GetWorkNavBtnInfoIni(bool Absolute) { return Book(Absolute, "res\\navbtn\\info.ini"); }
std::string GetWorkMagSWF(bool Absolute) { return Book(Absolute, "res\\other\\mag.swf"); }
std::string GetWorkInputPNG(bool Absolute) { return Book(Absolute, "res\\other\\input.png"); }
std::string GetWorkExpressInstallSWF(bool Absolute) { return Book(Absolute, "js\\expressInstall.swf"); }
std::string GetWorkSwfAddressJS(bool Absolute) { return Book(Absolute, "js\\swfaddress.js"); }
std::string GetWorkSwfObjectJS(bool Absolute) { return Book(Absolute, "js\\swfobject.js"); }

// The relative forms in this group start at the working folder, one level above those before.
// Joined to GetWorkFilesPath(true), this one would wrongly give "files\files\framework.swf".
std::string GetWorkFrameworkSWF(bool Absolute) { return Work(Absolute, "files\\framework.swf"); }
std::string GetWorkBookSWF(bool Absolute) { return Work(Absolute, "files\\book.swf"); }
std::string GetWorkPageEditorSWF(bool Absolute) { return Work(Absolute, "PageEditor.swf"); }
std::string GetWorkPageEditorSingleSWF(bool Absolute) { return Work(Absolute, "PageEditor_single.swf"); }
std::string GetWorkIndexHTML(bool Absolute) { return Work(Absolute, "index.html"); }

std::string GetResLayoutPath(bool Absolute) { return Res(Absolute, "res\\layout\\"); }
// Name goes in as it stands and should be a bare folder name: "classic" gives
// "res\layout\classic\". An empty one would leave a double separator.
std::string GetResLayoutItemPath(bool Absolute, const std::string& Name) {
  return Res(Absolute, "res\\layout\\" + Name + "\\");
}
std::string GetResPreloaderPath(bool Absolute) { return Res(Absolute, "res\\preloader\\"); }
std::string GetResOtherPath(bool Absolute) { return Res(Absolute, "res\\other\\"); }
std::string GetResNavBarPath(bool Absolute) { return Res(Absolute, "res\\navbar\\"); }
std::string GetResNavBtnPath(bool Absolute) { return Res(Absolute, "res\\navbtn\\"); }
std::string GetResTemplatesPath(bool Absolute) { return Res(Absolute, "res\\templates\\"); }
// The relative form for "custom" stays "res\templates\custom\" in both cases, so putting
// BaseFolder before it does not always give the full form.
std::string GetResTemplatePath(bool Absolute, const std::string& Name) {
  // The user's own themes ("custom") lie beside the shipped ones only while the program may write its
  // folder; an installed program keeps them in the user's data folder.
  if (Absolute && Name == "custom" && platform::UsesUserStateFolders())
    return FolderText(platform::StateFolder(platform::StateFolderKind::Data) / "templates" / "custom");
  return Res(Absolute, "res\\templates\\" + Name + "\\");
}
std::string GetResElementsPath(bool Absolute) { return Res(Absolute, "res\\elements\\"); }
std::string GetResEffectPath(bool Absolute) { return Res(Absolute, "res\\effect\\"); }
std::string GetResThumbStylePath(bool Absolute) { return Res(Absolute, "res\\thumbstyle\\"); }
std::string GetResLanguagesPath(bool Absolute) {
  // The author edits, adds and deletes reader languages in this folder. An installed program cannot
  // write its own: the user gets a copy of the installed languages, made on first use, and works there.
  if (Absolute && platform::UsesUserStateFolders()) {
    const std::filesystem::path user = platform::StateFolder(platform::StateFolderKind::Data) / "languages";
    std::error_code ec;
    // An existing folder is taken as it is: languages added to the installed folder later are not
    // merged into it. With the error code passed, a missing folder gives false rather than an
    // exception.
    if (!std::filesystem::is_directory(user, ec)) {
      // Copied whole beside it and then renamed, so a failed copy never leaves half the languages.
      const std::filesystem::path installed = platform::ToNativePath(Base() + "res\\languages");
      const std::filesystem::path partial = user.string() + ".new";
      // Clears what an interrupted run left behind; the copy below does not overwrite and would
      // fail on a file already there.
      std::filesystem::remove_all(partial, ec);
      std::filesystem::copy(installed, partial, std::filesystem::copy_options::recursive, ec);
      // Skipped after a failed copy, so ec still holds the copy's error for the test below.
      if (!ec) std::filesystem::rename(partial, user, ec);
      if (ec) {
        // Reuses ec, whose value no longer matters. The user's folder is still missing after this,
        // so the next call tries the copy again and meanwhile the installed folder serves.
        std::filesystem::remove_all(partial, ec);
        return Res(Absolute, "res\\languages\\");
      }
    }
    return FolderText(user);
  }
  return Res(Absolute, "res\\languages\\");
}
std::string GetResFlagsPath(bool Absolute) { return Res(Absolute, "res\\flags\\"); }
std::string GetResMobileTemplatePath(bool Absolute) {
  // The two forms have different roots, which is why Res is not used: "mobile\" against
  // "\opt\turnleaf\res\files\mobile\". The full form cannot be had by putting BaseFolder before
  // the relative one.
  return Absolute ? Base() + "res" + "\\" + "files" + "\\" + "mobile\\" : "mobile\\";
}
std::string GetResCustomJPG(bool Absolute) { return Res(Absolute, "res\\other\\custom.jpg"); }
std::string GetResFrameworkSWF(bool Absolute) { return Res(Absolute, "res\\files\\framework.swf"); }
std::string GetResBookSWF(bool Absolute) { return Res(Absolute, "res\\files\\book.swf"); }
std::string GetResPageEditorSWF(bool Absolute) { return Res(Absolute, "res\\other\\PageEditor.swf"); }
std::string GetResNavBarInfoIni(bool Absolute, const std::string& Name) {
  // Name "blue" gives "res\navbar\blue\info.ini". The working book has no such level:
  // GetWorkNavBarInfoIni gives "res\navbar\info.ini".
  return Res(Absolute, "res\\navbar\\" + Name + "\\info.ini");
}
std::string GetResNavBtnInfoIni(bool Absolute, const std::string& Name) {
  return Res(Absolute, "res\\navbtn\\" + Name + "\\info.ini");
}
std::string GetResMagSWF(bool Absolute) { return Res(Absolute, "res\\other\\mag.swf"); }
std::string GetAppIconPath(bool Absolute) { return Res(Absolute, "skin\\en\\ico\\qbm.ico"); }
std::string GetResInputPNG(bool Absolute) { return Res(Absolute, "res\\other\\input.png"); }
std::string GetResIndexHTML(bool Absolute) { return Res(Absolute, "res\\files\\index.html"); }
// Below "res\files\" the scripts keep the "js\" level that they have in the working book.
std::string GetResExpressInstallSWF(bool Absolute) { return Res(Absolute, "res\\files\\js\\expressInstall.swf"); }
std::string GetResSwfAddressJS(bool Absolute) { return Res(Absolute, "res\\files\\js\\swfaddress.js"); }
std::string GetResSwfObjectJS(bool Absolute) { return Res(Absolute, "res\\files\\js\\swfobject.js"); }
// An application bundle is a folder, hence the closing separator after the extension.
std::string GetResAppBundlePath(bool Absolute) { return Res(Absolute, "res\\files\\turnleaf.app\\"); }

std::string StringReplaceAll(const std::string& Text, const std::string& Pattern, const std::string& Replacement) {
  return platform::ReplaceAll(Text, Pattern, Replacement);
}

std::string WideStringReplaceAll(const std::string& Text, const std::string& Pattern, const std::string& Replacement) {
  // Forwards the same arguments as StringReplaceAll and so gives the same result.
  return platform::ReplaceAll(Text, Pattern, Replacement);
}

bool PathHasDrive(const std::string& Path) { return platform::PathHasDrive(Path); }

std::string ToWebPath(const std::string& Path) {
  // The test comes first so that "C:\a\b" keeps its backslashes. The lone "\" from
  // GetWorkFilesPath(false) has a leading separator, so it counts as absolute and also comes back
  // unchanged.
  if (PathHasDrive(Path)) return Path;
  return platform::ToSlashes(Path);
}

// Converts absolute paths as well, unlike ToWebPath. A relative "res/pages/" becomes "res\pages\"
// again.
std::string ToWindowsPath(const std::string& Path) { return platform::ToBackslashes(Path); }
