#pragma once
// Plain routines used all over the program: folders, the desktop shell, colours, aspect fitting,
// versions and numbers, INI files, the small files written for other programs, mail and download,
// image-file tests. None keeps state of its own except the settable system folder; none depends on the
// current folder. Path arguments are path texts: "\" and "/" both separate, and the file system sees
// them through platform::ToNativePath. Folders returned end with "/".
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/download.h"
#include "platform/numbers.h"

// ---- Files and folders ----

// Copies the tree Source into Target, creating Target and its subfolders as needed. Files that already
// exist in Target are kept (CopyFolder) or replaced (CopyFolderOverwrite). Symbolic links are never
// followed into folders: a link to a file is copied as a file, any other link is recreated as a link.
// Raises platform::IOError when Source does not exist; false when anything could not be copied.
bool CopyFolder(const std::string& Source, const std::string& Target);
bool CopyFolderOverwrite(const std::string& Source, const std::string& Target);
// Deletes the folder tree (read-only entries included, links removed but never followed). True when
// the folder is gone afterwards or never existed; false when anything is left.
bool DeleteFolder(const std::string& Folder);
// True when no entry of Folder has a name that does not begin with "."; a missing folder is empty.
bool IsFolderEmpty(const std::string& Folder);
// When Folder exists: List becomes the names of its subfolders (sorted, without ".svn"); else untouched.
void GetSubFolders(const std::string& Folder, std::vector<std::string>& List);
// Appends to List the files of Folder ending in one of Extensions ("jpg;.png|gif,bmp", case ignored),
// item by item, names beginning with "." skipped; full paths or names.
void FindFilesByExt(const std::string& Folder, const std::string& Extensions, std::vector<std::string>& List,
                    bool FullPath);
// "a/b/c/" and "a/b/c" -> "a/b/"; either separator.
std::string ExtractParentPath(const std::string& Path);
// "a/b/c/" and "a/b/c" -> "c".
std::string ExtractLastName(const std::string& Path);
// Text without Prefix when Text starts with it (case-sensitive); else Text unchanged.
std::string RemoveLeadingText(const std::string& Text, const std::string& Prefix);
bool HasDrive(const std::string& Path);  // absolute
bool IsURL(const std::string& Text);     // begins with "http://" or "https://" (case-sensitive)
bool IsSWFFile(const std::string& File);
bool IsVideoFile(const std::string& File);
// Owning containers free their items (and nested lists) themselves; this empties the list and frees
// it too unless KeepList.
template <class List>
void FreeListRecursive(std::unique_ptr<List>& list, bool KeepList) {
  if (!list) return;
  list->clear();
  if (!KeepList) list.reset();
}
std::string NewGUIDString();

// ---- Shell and system ----

// Opens the folder Path (Select: the folder that holds Path) in the file manager. True when started.
bool OpenInExplorer(const std::string& Path, bool Select);
// Opens File with the program the desktop associates with it. True when started.
bool ShellOpenFile(const std::string& File, bool UseAssociation);
// The user's browser: the first entry of $BROWSER, or empty.
std::string GetDefaultBrowser();
// Opens an http or https address (anything else is refused) in GetDefaultBrowser() when that is a
// program, else through the desktop. True when started.
bool OpenURL(const std::string& URL);
// Folder picker through the UI services. Folder is cleared first when it does not exist; it is the
// initial choice and receives the chosen folder. True when the user chose one.
bool BrowseForFolder(const std::string& Title, const std::string& Root, std::string& Folder);
// The user folder for the Windows names "Desktop", "Personal", "My Pictures", "My Music" and
// "My Video", from the XDG user folders ($HOME when one is not configured); empty for other names.
std::string GetShellFolder(const std::string& Name);
std::string GetMyPicturesFolder();
std::string GetMyMusicFolder();
std::string GetMyDocumentsFolder();
// The folder that holds Macromed/Flash/FlashPlayerTrust: settable, by default <program folder>/system/.
std::string GetSystemFolder();
void SetSystemFolder(const std::string& Folder);  // empty restores the default
std::string GetTempFolder();
// The version of this build ("1.0.0.0"; Short "1.0.0") for an existing File; empty when it is missing.
std::string GetFileVersionText(const std::string& File, bool Short);
// PopupMenuBelow lives with the widgets (ui/).

// ---- Colours: Windows 0x00BBGGRR <-> 0xRRGGBB ----

uint32_t SwapRedBlue(uint32_t Color);
uint32_t ColorToFlashRGB(uint32_t Color);
uint32_t FlashRGBToColor(uint32_t Value);
// The swap with (AlphaTenths x 255) div 10 as alpha byte; AlphaTenths is held to 0..10.
uint32_t ColorToFlashARGB(uint32_t Color, int AlphaTenths);
uint64_t GetAlphaByte(uint64_t Value);

// ---- Geometry: fitting w x h into a box W x H, aspect kept ----

// Left, top, width and height (not right and bottom).
struct TLTWHRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  friend bool operator==(const TLTWHRect&, const TLTWHRect&) = default;
};
bool IsWiderThanBox(int w, int h, int W, int H);
// Centred in the box, sizes and offsets rounded half to even. Empty sizes give an empty rectangle.
TLTWHRect FitRect(int w, int h, int W, int H);
// The place of a control fitted into W x H: sizes truncated, offsets (W - width) div 2 + 1.
TLTWHRect FitControl(int W, int H, int w, int h);
// FitControl into a panel less its 1-pixel border; nothing when w or h is 0 or less.
std::optional<TLTWHRect> FitFlashInPanel(int PanelWidth, int PanelHeight, int w, int h);

// ---- Text and numbers ----

// Splits at every Separator, dropping empty items except the last, which is always added.
std::vector<std::string> SplitString(const std::string& Text, const std::string& Separator);
// 0 equal, 1 A newer, 2 B newer (also when A is blank; 1 when only B is). Parts compare as numbers one
// by one, missing parts count as 0; a part that is not a number raises platform::ConvertError.
int CompareVersions(const std::string& A, const std::string& B);
// Number texts in files always use "."; readers accept "." and ",". These two give the "." form.
std::string NormalizeFloatText(const std::string& Text);
std::string FloatToInvariantText(const std::string& Text);
// Value rounded to 15 significant digits.
double NormalizeFloat(double Value);
// Value rounded to Decimals decimals (0: a whole number), halves away from zero, on its 15-digit form.
double RoundFloat(int Decimals, double Value);
uint32_t SwapBytes32(uint32_t Value);
// Integer with the classic rules (see platform::TryParseInteger), within the 32-bit range.
bool TryParseInt(const std::string& Text, int& Value);
// Sort comparisons of two list items: numbers descending (or ascending) when either item is a
// number, else texts in byte order.
int CompareNumbersDescending(const std::vector<std::string>& List, size_t I, size_t J);
int CompareNumbersAscending(const std::vector<std::string>& List, size_t I, size_t J);

// ---- INI files (the readers never create the file) ----

std::string IniReadString(const std::string& File, const std::string& Section, const std::string& Key,
                          const std::string& Default);
// "True"/"False" (any case) and integers (non-zero is true); anything else gives Default.
bool IniReadBool(const std::string& File, const std::string& Section, const std::string& Key, bool Default);
int IniReadInteger(const std::string& File, const std::string& Section, const std::string& Key, int Default);
// Writes text as it is; raises platform::IOError when the file cannot be written. Returns true.
bool IniWriteText(const std::string& File, const std::string& Section, const std::string& Key, std::string_view Value);
// By type: Boolean as "True"/"False", integers in decimal, floats with "." (15 digits, 7 for float).
template <class T>
requires std::is_arithmetic_v<T>
bool IniWriteValue(const std::string& File, const std::string& Section, const std::string& Key, T Value) {
  if constexpr (std::is_same_v<T, bool>)
    return IniWriteText(File, Section, Key, Value ? "True" : "False");
  else if constexpr (std::is_integral_v<T>)
    return IniWriteText(File, Section, Key, std::to_string(Value));
  else
    return IniWriteText(File, Section, Key, platform::FloatToText(Value, std::is_same_v<T, float> ? 7 : 15));
}
inline bool IniWriteValue(const std::string& File, const std::string& Section, const std::string& Key,
                          std::string_view Value) {
  return IniWriteText(File, Section, Key, Value);
}

// ---- Files written for other programs ----

// Folder receives ico.ico (IconFile when it exists, else SaveExeIcon) and autorun.inf.
// Raises platform::IOError when autorun.inf cannot be written.
void WriteAutorunInf(const std::string& Folder, const std::string& ExeFile, const std::string& IconFile);
// Saves the program's icon (the shipped skin/en/ico/qbm.ico) as IconFile. False when it is missing.
bool SaveExeIcon(const std::string& ExeFile, const std::string& IconFile);
// Adds the parent folder of Path to the Flash Player trust file unless already covered.
// Raises platform::IOError when the file cannot be written.
void WriteFlashTrustFile(const std::string& TrustFile, const std::string& Path);

// ---- Mail and download ----

// The product home page address (build setting TL_HOME_PAGE).
std::string ProductHomePage();
// The body of the mail SendMailMAPI prepares, for the given date and time text.
std::string MailBody(const std::string& DateTimeText);
// The text shown for a mail result code.
std::string MailResultText(int Code);
// Opens the desktop mail composer with subject "Turnleaf", the standard body and the attachments,
// shows the result text in a box and returns the code: 0 when the composer took the mail, else 2.
int SendMailMAPI(const std::vector<std::string>& Attachments);
// Downloads URL into FileName; false on failure, logged with a hint when LogErrors.
bool DownloadURL(const std::string& URL, const std::string& FileName, const platform::DownloadProgress& Progress,
                 bool LogErrors);

// ---- Image tests ----

// False for no extension or a movie, sound or PDF extension. ByExtension: true for .jpeg .jpg .png .bmp
// .gif. Else decided by the first two bytes (JPEG, PNG, GIF, BMP, little-endian TIFF, PCX, Photoshop,
// Sun raster, SGI); raises platform::IOError when the file cannot be read.
bool IsImageFile(const std::string& File, bool ByExtension);
