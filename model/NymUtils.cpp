/*
 * Gathers helper functions that wrap the platform layer: copying and listing folders, opening
 * things on the desktop, colour and rectangle arithmetic, number and version text, INI values,
 * mail, downloads and image tests. Callers pass paths as plain text, and ToNativePath converts
 * them before the file system sees them. The functions keep no state between calls except the
 * system folder override, which sits behind its own mutex. Failure is reported in two ways, so
 * callers have to look at the function they use: some turn errors into false or a default, while
 * CopyFolder and IsImageFile can throw an IOError.
 */
#include "model/NymUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>

#include "model/NymLog.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/guid.h"
#include "platform/ini_file.h"
#include "platform/launcher.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/text.h"
#include "platform/ui_services.h"
#include "platform/user_folders.h"

#ifndef TL_HOME_PAGE
// A build may define its own address before this point; ProductHomePage returns it, and MailBody
// puts it into the mail text.
#define TL_HOME_PAGE "https://turnleaf.example.org/"
#endif

namespace fs = std::filesystem;
using platform::ToNativePath;

namespace {

// Deeper trees than this are not walked (a guard against link loops and hostile archives).
constexpr int kMaxFolderDepth = 256;

// Looks at the name itself and does not follow a link, so a link whose target is gone still counts
// as existing.
bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// Merges source into target and goes on after a failure, so one bad entry does not stop its
// siblings; the result is false if anything failed. That is why the calls below stand before "&&
// ok": written the other way round, the first failure would skip each later copy. `root` is the
// top target folder and stays the same through the recursion.
bool CopyTree(const fs::path& source, const fs::path& target, bool overwrite, const fs::path& root, int depth) {
  if (depth > kMaxFolderDepth) return false;
  if (!platform::ForceDirectories(target)) return false;
  std::error_code ec;
  // Opened just for its error code: a source folder that cannot be read is reported as a failure
  // instead of passing for an empty one. The target folder has been created by then.
  fs::directory_iterator probe(source, ec);
  if (ec) return false;

  bool ok = true;
  for (const platform::FolderEntry& entry : platform::ListFolder(source)) {
    fs::path from = source / entry.name;
    fs::path to = target / entry.name;
    // Copying a folder into itself must not copy the copy again.
    if (fs::equivalent(from, root, ec)) continue;
    // The link itself is examined, not what it points to. A successful call also clears ec, so an
    // error left by equivalent, as for a link with no target, is not counted against the entry.
    auto status = fs::symlink_status(from, ec);
    if (ec) {
      ok = false;
      continue;
    }
    // A link to a regular file is copied as that file's content; a link to a folder, or to
    // nothing, is made again as a link. Walking into linked folders could loop or leave the source
    // tree.
    if (fs::is_symlink(status)) {
      if (fs::is_regular_file(fs::status(from, ec))) {
        if (!Exists(to) || overwrite) ok = platform::CopyFileTo(from, to, overwrite) && ok;
      } else if (!Exists(to) || overwrite) {
        // copy_symlink cannot replace an existing name, so an old file or link is removed first. A
        // real folder at that place is kept; copy_symlink then fails and the entry counts as not
        // copied.
        if (Exists(to) && !fs::is_directory(fs::symlink_status(to, ec))) fs::remove(to, ec);
        fs::copy_symlink(from, to, ec);
        ok = !ec && ok;
      }
    } else if (fs::is_directory(status)) {
      ok = CopyTree(from, to, overwrite, root, depth + 1) && ok;
    } else if (fs::is_regular_file(status)) {
      if (Exists(to) && !overwrite) continue;  // the target's file is kept
      ok = platform::CopyFileTo(from, to, overwrite) && ok;
    } else {
      ok = false;  // pipes, sockets and devices are not copied
    }
  }
  return ok;
}

// A missing source throws, while failures during the copy come back as false. The target may not
// exist yet, hence weakly_canonical. Copying /a to /a/b/c shows what root is for: CopyTree creates
// /a/b/c first, then copies b into it, and on meeting /a/b/c inside b it skips that folder instead
// of descending without end.
bool CopyFolderImpl(const std::string& Source, const std::string& Target, bool overwrite) {
  fs::path source = ToNativePath(Source);
  fs::path target = ToNativePath(Target);
  if (!platform::DirectoryExists(source)) throw platform::IOError("Folder \"" + Source + "\" does not exist");
  std::error_code ec;
  fs::path root = fs::weakly_canonical(fs::absolute(target, ec), ec);
  return CopyTree(source, target, overwrite, root, 0);
}

std::string WithSlash(const fs::path& folder) { return platform::IncludeTrailingSeparator(folder.string(), '/'); }

// The result is in lower case and keeps its dot, so lists compared with it have to be written like
// ".swf".
std::string ExtensionOf(const std::string& file) { return platform::AsciiLowerCase(platform::ExtractFileExt(file)); }

bool OneOf(const std::string& value, std::initializer_list<const char*> list) {
  for (const char* item : list)
    if (value == item) return true;
  return false;
}

// Guards systemFolder, the override set by SetSystemFolder. Empty text means that no override is
// in force.
std::mutex systemFolderLock;
std::string systemFolder;

// The decimal digits (15 significant) and the exponent of |value|, read without regard to the locale.
void DecimalDigits(double value, std::string& digits, int& exponent) {
  char buffer[64];
  // One digit before the decimal mark and 14 after it make the 15. 1234.5 prints as
  // 1.23450000000000e+03, giving digits "123450000000000" and exponent 3. The loop collects digits
  // alone, so the locale's decimal mark drops out whatever it is, and it stops at the "e" so that
  // the exponent's digits are not added.
  std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
  digits.clear();
  const char* p = buffer;
  for (; *p && *p != 'e' && *p != 'E'; ++p)
    if (*p >= '0' && *p <= '9') digits.push_back(*p);
  exponent = *p ? std::atoi(p + 1) : 0;
}

// from_chars ignores the locale, unlike strtod. Text that does not parse, or a number out of
// range, leaves the 0 set here.
double ParseInvariant(const std::string& text) {
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

// ---- Files and folders ----

bool CopyFolder(const std::string& Source, const std::string& Target) { return CopyFolderImpl(Source, Target, false); }

// Files found only in the target stay: this overwrites name by name and does not mirror the
// source.
bool CopyFolderOverwrite(const std::string& Source, const std::string& Target) {
  return CopyFolderImpl(Source, Target, true);
}

// A folder that is not there counts as deleted, and exceptions become false, so callers need no
// try block of their own.
bool DeleteFolder(const std::string& Folder) {
  try {
    fs::path folder = ToNativePath(Folder);
    if (!platform::DirectoryExists(folder)) return true;
    return platform::DeleteTree(folder);
  } catch (const std::exception&) {
    return false;
  }
}

// Names that begin with a dot do not count: a folder holding nothing but ".svn" is reported as
// empty.
bool IsFolderEmpty(const std::string& Folder) {
  for (const platform::FolderEntry& entry : platform::ListFolder(ToNativePath(Folder)))
    if (entry.name[0] != '.') return false;
  return true;
}

// List is replaced by bare names, not full paths. When Folder does not exist, List keeps its old
// content, so a caller that reuses a list must not take that for a result.
void GetSubFolders(const std::string& Folder, std::vector<std::string>& List) {
  fs::path folder = ToNativePath(Folder);
  if (!platform::DirectoryExists(folder)) return;
  List.clear();
  for (const platform::FolderEntry& entry : platform::ListFolder(folder))
    if (entry.isFolder && entry.name != ".svn") List.push_back(entry.name);
}

// Appends to List without clearing it. Extensions may be parted by comma, semicolon or bar, with
// or without the dot: "jpg;.png" looks for ".jpg" and ".png". Results are grouped by extension in
// the order given, and a file matching two items is added twice, as a.tar.gz is for "gz;tar.gz".
void FindFilesByExt(const std::string& Folder, const std::string& Extensions, std::vector<std::string>& List,
                    bool FullPath) {
  fs::path folder = ToNativePath(Folder);
  std::vector<platform::FolderEntry> entries = platform::ListFolder(folder);
  std::string items = Extensions;
  for (char& c : items)
    if (c == ';' || c == '|') c = ',';
  for (const std::string& raw : platform::Split(items, ',')) {
    std::string item = platform::TrimLeft(raw);
    if (item.empty()) continue;
    if (item[0] != '.') item.insert(0, ".");
    for (const platform::FolderEntry& entry : entries) {
      if (entry.name[0] == '.' || !platform::EndsWithText(entry.name, item)) continue;
      // A folder may carry a matching name such as "old.jpg"; it is left out because the list is
      // for files.
      if (platform::DirectoryExists(folder / entry.name)) continue;
      List.push_back(FullPath ? platform::IncludeTrailingSeparator(Folder, '/') + entry.name : entry.name);
    }
  }
}

// The trailing separator goes first so that "a/b/" and "a/b" have the same parent; ExtractLastName
// does the same for the name.
std::string ExtractParentPath(const std::string& Path) {
  return platform::ExtractFilePath(platform::ExcludeTrailingSeparator(Path));
}

std::string ExtractLastName(const std::string& Path) {
  return platform::ExtractFileName(platform::ExcludeTrailingSeparator(Path));
}

// The comparison is exact and the prefix is removed once: "aab" without "a" is "ab".
std::string RemoveLeadingText(const std::string& Text, const std::string& Prefix) {
  if (!Prefix.empty() && Text.compare(0, Prefix.size(), Prefix) == 0) return Text.substr(Prefix.size());
  return Text;
}

bool HasDrive(const std::string& Path) { return platform::PathHasDrive(Path); }

// The scheme has to be in lower case. OpenURL relies on this test to refuse local paths and other
// schemes.
bool IsURL(const std::string& Text) { return Text.starts_with("http://") || Text.starts_with("https://"); }

bool IsSWFFile(const std::string& File) { return ExtensionOf(File) == ".swf"; }

bool IsVideoFile(const std::string& File) { return OneOf(ExtensionOf(File), {".flv", ".mp4", ".f4v", ".mov"}); }

std::string NewGUIDString() { return platform::NewGuidText(); }

// ---- Shell and system ----

bool OpenInExplorer(const std::string& Path, bool Select) {
  // The file manager is opened on the folder; with Select, on the folder that holds the item.
  std::string target = Select ? ExtractParentPath(Path) : Path;
  // A bare name has no parent part; the item itself is opened then, instead of an empty path.
  if (target.empty()) target = Path;
  return platform::OpenWithDesktop(ToNativePath(target).string());
}

bool ShellOpenFile(const std::string& File, bool UseAssociation) {
  return platform::OpenWithDesktop(ToNativePath(File).string());
}

// BROWSER may hold several commands parted by colons, and the first is taken: "one:two" gives
// "one". The result is empty when the variable is not set.
std::string GetDefaultBrowser() {
  const char* browser = std::getenv("BROWSER");
  if (!browser) return "";
  std::string first(browser);
  size_t colon = first.find(':');
  if (colon != std::string::npos) first.erase(colon);
  return platform::Trim(first);
}

bool OpenURL(const std::string& URL) {
  if (!IsURL(URL)) return false;  // addresses come from downloaded news and book links: web pages only
  std::string browser = GetDefaultBrowser();
  // The browser from BROWSER comes before the desktop's own choice; a value that names no
  // executable program falls through to the desktop.
  if (platform::IsExecutableProgram(browser)) return platform::LaunchDetached({browser, URL});
  return platform::OpenWithDesktop(URL);
}

// Folder is both the starting point and the result. A starting folder that no longer exists is
// cleared at once and stays cleared if the user cancels; otherwise a cancel leaves Folder as it
// was, because the dialog works on a copy.
bool BrowseForFolder(const std::string& Title, const std::string& Root, std::string& Folder) {
  if (!Folder.empty() && !platform::DirectoryExists(ToNativePath(Folder))) Folder.clear();
  std::string chosen = Folder;
  if (!platform::Ui().ChooseFolder(Title, Root, chosen) || chosen.empty()) return false;
  Folder = chosen;
  return true;
}

std::string GetShellFolder(const std::string& Name) {
  using platform::UserFolderKind;
  UserFolderKind kind;
  if (platform::SameText(Name, "Desktop"))
    kind = UserFolderKind::Desktop;
  else if (platform::SameText(Name, "Personal"))
    kind = UserFolderKind::Documents;
  else if (platform::SameText(Name, "My Pictures"))
    kind = UserFolderKind::Pictures;
  else if (platform::SameText(Name, "My Music"))
    kind = UserFolderKind::Music;
  else if (platform::SameText(Name, "My Video"))
    kind = UserFolderKind::Videos;
  else
    return "";
  // Reached just for the five names tested above; another name has already returned empty text.
  return platform::UserFolder(kind).string();
}

std::string GetMyPicturesFolder() { return platform::IncludeTrailingSeparator(GetShellFolder("My Pictures"), '/'); }
std::string GetMyMusicFolder() { return platform::IncludeTrailingSeparator(GetShellFolder("My Music"), '/'); }
std::string GetMyDocumentsFolder() { return platform::IncludeTrailingSeparator(GetShellFolder("Personal"), '/'); }

// The override wins over the platform's state folder, and either one comes back with a trailing
// slash, so callers can append a name directly.
std::string GetSystemFolder() {
  std::lock_guard lock(systemFolderLock);
  if (!systemFolder.empty()) return platform::IncludeTrailingSeparator(systemFolder, '/');
  return WithSlash(platform::StateFolder(platform::StateFolderKind::System));
}

// Setting empty text brings the platform's state folder back.
void SetSystemFolder(const std::string& Folder) {
  std::lock_guard lock(systemFolderLock);
  systemFolder = Folder;
}

std::string GetTempFolder() { return WithSlash(platform::SystemTempFolder()); }

// File only has to exist; its content is not read, and the text returned is the build's
// TL_VERSION_TEXT.
std::string GetFileVersionText(const std::string& File, bool Short) {
  if (File.empty() || !platform::FileExists(ToNativePath(File))) return "";
  std::string version = TL_VERSION_TEXT;
  if (Short) {
    size_t last = version.rfind('.');
    if (last != std::string::npos && std::count(version.begin(), version.end(), '.') == 3) version.erase(last);
  }
  return version;
}

// ---- Colours ----

uint32_t SwapRedBlue(uint32_t Color) { return ((Color & 0xFF) << 16) | (Color & 0xFF00) | ((Color >> 16) & 0xFF); }
// Exchanging the outer bytes undoes itself, so both directions share SwapRedBlue: 0x332211 becomes
// 0x112233 and back again. The top byte is dropped on the way.
uint32_t ColorToFlashRGB(uint32_t Color) { return SwapRedBlue(Color); }
uint32_t FlashRGBToColor(uint32_t Value) { return SwapRedBlue(Value); }

// Alpha is given in tenths, 0 to 10, and clamped to that. Integer division rounds down: 5 gives
// 1275 / 10 = 127, or 0x7F. The swapped colour has an empty top byte, so the alpha can simply be
// combined into it.
uint32_t ColorToFlashARGB(uint32_t Color, int AlphaTenths) {
  AlphaTenths = std::clamp(AlphaTenths, 0, 10);
  return SwapRedBlue(Color) | (static_cast<uint32_t>(AlphaTenths * 255 / 10) << 24);
}

// There is no mask, so the result is a byte, 0 to 255, only for a value that fits in 32 bits.
uint64_t GetAlphaByte(uint64_t Value) { return Value >> 24; }

// ---- Geometry ----

bool IsWiderThanBox(int w, int h, int W, int H) { return static_cast<double>(W) / H < static_cast<double>(w) / h; }

// Fits a w by h picture into a W by H box, centred and with its proportions kept. 200 by 100 in a
// box of 100 by 100 is the wider shape, so it takes the full width: 100 by 50 at left 0, top 25. A
// size of zero or less returns the default rectangle before any division by it.
TLTWHRect FitRect(int w, int h, int W, int H) {
  TLTWHRect r;
  if (w <= 0 || h <= 0 || W <= 0 || H <= 0) return r;
  if (IsWiderThanBox(w, h, W, H)) {
    r.Width = W;
    r.Height = static_cast<int>(platform::Round(static_cast<double>(h) * W / w));
  } else {
    r.Height = H;
    r.Width = static_cast<int>(platform::Round(static_cast<double>(w) * H / h));
  }
  r.Left = static_cast<int>(platform::Round((W - r.Width) / 2.0));
  r.Top = static_cast<int>(platform::Round((H - r.Height) / 2.0));
  return r;
}

// Here the box comes first and the content second, the reverse of FitRect. Sizes are cut down
// instead of rounded, and the position is moved by one pixel: 200 by 100 in a 98 by 98 box gives
// 98 by 49 at left 1, top 25. Content without a size gets a position but keeps the rectangle's
// default size.
TLTWHRect FitControl(int W, int H, int w, int h) {
  TLTWHRect r;
  if (w > 0 && h > 0) {
    if (static_cast<double>(w) / h > static_cast<double>(W) / H) {
      r.Width = W;
      r.Height = static_cast<int>(std::trunc(static_cast<double>(W) * h / w));
    } else {
      r.Width = static_cast<int>(std::trunc(static_cast<double>(H) * w / h));
      r.Height = H;
    }
  }
  r.Left = (W - r.Width) / 2 + 1;
  r.Top = (H - r.Height) / 2 + 1;
  return r;
}

std::optional<TLTWHRect> FitFlashInPanel(int PanelWidth, int PanelHeight, int w, int h) {
  if (w <= 0 || h <= 0) return std::nullopt;
  // Taking 2 off each dimension, together with the one-pixel shift in FitControl, leaves a margin
  // of at least one pixel on each side: a panel 100 wide holds at most 98, starting at 1.
  return FitControl(PanelWidth - 2, PanelHeight - 2, w, h);
}

// ---- Text and numbers ----

std::vector<std::string> SplitString(const std::string& Text, const std::string& Separator) {
  std::vector<std::string> items;
  std::string rest = Text;
  // An empty separator would be found at position 0 forever without removing anything, so the text
  // is then returned as a single item.
  if (!Separator.empty()) {
    for (size_t at = rest.find(Separator); at != std::string::npos; at = rest.find(Separator)) {
      // Empty items before a separator are skipped, but the rest after the last one is added even
      // when empty: "a,,b," split at "," gives "a", "b" and "". The result therefore holds at
      // least one item.
      if (at > 0) items.push_back(rest.substr(0, at));
      rest.erase(0, at + Separator.size());
    }
  }
  items.push_back(rest);
  return items;
}

// Returns 0 for equal, 1 when A is the higher version and 2 when B is. An empty A gives 2 even if
// B is empty too. Parts are compared as numbers, so "1.10" is above "1.9".
int CompareVersions(const std::string& A, const std::string& B) {
  std::string a = platform::Trim(A), b = platform::Trim(B);
  if (a.empty()) return 2;
  if (b.empty()) return 1;
  auto numbers = [](const std::string& version) {
    std::vector<int64_t> parts;
    for (const std::string& part : SplitString(version, "."))
      parts.push_back(part.empty() ? 0 : platform::TextToInt(platform::Trim(part)));
    return parts;
  };
  std::vector<int64_t> x = numbers(a), y = numbers(b);
  size_t count = std::max(x.size(), y.size());
  // The shorter version is filled up with zeros, which makes "1.2" equal to "1.2.0".
  x.resize(count, 0);
  y.resize(count, 0);
  for (size_t i = 0; i < count; ++i) {
    if (x[i] > y[i]) return 1;
    if (x[i] < y[i]) return 2;
  }
  return 0;
}

// Each comma is replaced, so the text must not contain thousands separators: "1,234.5" would
// become "1.234.5".
std::string NormalizeFloatText(const std::string& Text) { return platform::ReplaceAll(Text, ",", "."); }

std::string FloatToInvariantText(const std::string& Text) { return platform::ReplaceAll(Text, ",", "."); }

// The trip through 15-digit text removes binary noise, so that 0.1 + 0.2 becomes the same double
// as 0.3. Infinity and NaN are passed back untouched.
double NormalizeFloat(double Value) {
  if (!std::isfinite(Value)) return Value;
  return platform::TextToFloat(platform::FloatToText(Value, 15));
}

// Rounds the decimal digits, halves away from zero, instead of scaling the double. 1.005 to 2
// decimals has digits 1005 and zeros, of which 3 are kept; the next is 5, so "100" becomes "101"
// and is read back as 101e-2 = 1.01. Multiplying by 100 would give slightly less than 100.5 and
// lose the step. Decimals is clamped to 0 to 18.
double RoundFloat(int Decimals, double Value) {
  if (!std::isfinite(Value) || Value == 0) return Value;
  Decimals = std::clamp(Decimals, 0, 18);
  std::string digits;
  int exponent;
  DecimalDigits(Value, digits, exponent);
  // Digits before the decimal point: exponent + 1; keep those and Decimals more.
  long keep = static_cast<long>(exponent) + 1 + Decimals;
  // With no digit left to drop there is nothing to round, just noise beyond the 15 digits to
  // remove.
  if (keep >= static_cast<long>(digits.size())) return NormalizeFloat(Value);
  // The value is below a tenth of the last decimal place, so no digit can round it up: 0.001 to 1
  // decimal has keep = -1.
  if (keep < 0) return 0.0;
  std::string kept = digits.substr(0, static_cast<size_t>(keep));
  // A carry runs left through nines and may add a digit: 9.99 to 1 decimal keeps "99", which turns
  // to "00" and then "100", read as 100e-1 = 10. With nothing kept the same path yields "1": 0.06
  // to 1 decimal becomes 1e-1.
  if (digits[static_cast<size_t>(keep)] >= '5') {
    int i = static_cast<int>(kept.size()) - 1;
    for (; i >= 0 && kept[static_cast<size_t>(i)] == '9'; --i) kept[static_cast<size_t>(i)] = '0';
    if (i < 0)
      kept.insert(0, "1");
    else
      ++kept[static_cast<size_t>(i)];
  }
  // Nothing was kept and the first digit was below 5, as for 0.04 to 1 decimal. Returning here
  // also avoids a negative zero.
  if (kept.empty()) return 0.0;
  std::string text = (Value < 0 ? "-" : "") + kept + "e" + std::to_string(-Decimals);
  double result = ParseInvariant(text);
  return result == 0 ? 0.0 : result;
}

// Reverses the byte order: 0x11223344 becomes 0x44332211, and a second call restores it.
uint32_t SwapBytes32(uint32_t Value) {
  return (Value >> 24) | ((Value >> 8) & 0xFF00) | ((Value << 8) & 0xFF0000) | (Value << 24);
}

// Value is assigned on either path, so callers may pass an uninitialised int. A number that does
// not fit in an int fails and sets 0 instead of being cut down.
bool TryParseInt(const std::string& Text, int& Value) {
  int64_t v = 0;
  bool ok = platform::TryParseInteger(Text, v);
  if (v < INT32_MIN || v > INT32_MAX) {
    Value = 0;
    return false;
  }
  Value = static_cast<int>(v);
  return ok;
}

int CompareNumbersDescending(const std::vector<std::string>& List, size_t I, size_t J) {
  int a = 0, b = 0;
  bool aIsNumber = TryParseInt(List.at(I), a);
  bool bIsNumber = TryParseInt(List.at(J), b);
  if (aIsNumber || bIsNumber) return a < b ? 1 : (a > b ? -1 : 0);
  int c = List[I].compare(List[J]);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Swapping the indexes reverses the whole order, so items that are not numbers run in descending
// text order here.
int CompareNumbersAscending(const std::vector<std::string>& List, size_t I, size_t J) {
  return CompareNumbersDescending(List, J, I);
}

// ---- INI files ----

std::string IniReadString(const std::string& File, const std::string& Section, const std::string& Key,
                          const std::string& Default) {
  fs::path file = ToNativePath(File);
  // A missing file yields the default before an IniFile is built. The IniFile lives for this one
  // call, so a later read starts from the file again.
  if (!platform::FileExists(file)) return Default;
  return platform::IniFile(file).ReadString(Section, Key, Default);
}

// Takes the words true and false, or an integer where anything but 0 is true: "2" is true, while
// "yes" gives Default, as does a missing key.
bool IniReadBool(const std::string& File, const std::string& Section, const std::string& Key, bool Default) {
  fs::path file = ToNativePath(File);
  if (!platform::FileExists(file)) return Default;
  auto value = platform::IniFile(file).Read(Section, Key);
  if (!value) return Default;
  if (platform::SameText(*value, "true")) return true;
  if (platform::SameText(*value, "false")) return false;
  int number;
  if (TryParseInt(*value, number)) return number != 0;
  return Default;
}

int IniReadInteger(const std::string& File, const std::string& Section, const std::string& Key, int Default) {
  fs::path file = ToNativePath(File);
  if (!platform::FileExists(file)) return Default;
  auto value = platform::IniFile(file).Read(Section, Key);
  int number;
  // A value too large for an int fails in TryParseInt and so gives Default, just like text that is
  // no number.
  if (value && TryParseInt(*value, number)) return number;
  return Default;
}

bool IniWriteText(const std::string& File, const std::string& Section, const std::string& Key, std::string_view Value) {
  platform::IniFile(ToNativePath(File)).WriteString(Section, Key, Value);
  return true;
}

// ---- Files written for other programs ----

void WriteAutorunInf(const std::string& Folder, const std::string& ExeFile, const std::string& IconFile) {
  fs::path folder = ToNativePath(Folder);
  fs::path icon = folder / "ico.ico";
  // IconFile is optional: when it is empty or missing, the program's shipped icon is used. Both
  // ways write ico.ico, the name the autorun text refers to.
  if (!IconFile.empty() && platform::FileExists(ToNativePath(IconFile)))
    platform::CopyFileTo(ToNativePath(IconFile), icon, true);
  else
    SaveExeIcon(ExeFile, icon.string());
  // The open entry holds the bare file name, so the program has to lie directly in Folder.
  platform::WriteFileBytes(folder / "autorun.inf",
                           "[autorun]\r\nopen=" + platform::ExtractFileName(ExeFile) + "\r\nicon=ico.ico\r\n");
}

bool SaveExeIcon(const std::string& ExeFile, const std::string& IconFile) {
  // The program's icon ships beside it; the executable itself carries none.
  for (const fs::path& base : {platform::ProgramFolder(), platform::ExecutableFolder()}) {
    fs::path shipped = base / "skin" / "en" / "ico" / "qbm.ico";
    // The first folder that has the icon decides: if that copy fails, the second folder is not
    // tried.
    if (platform::FileExists(shipped)) return platform::CopyFileTo(shipped, ToNativePath(IconFile), true);
  }
  return false;
}

// Adds the folder that holds Path to the list in TrustFile, keeping the lines already there. The
// file is written again even when nothing was added, and line ends of LF alone become CR LF.
void WriteFlashTrustFile(const std::string& TrustFile, const std::string& Path) {
  fs::path file = ToNativePath(TrustFile);
  std::string entry = ExtractParentPath(Path);
  std::vector<std::string> lines;
  if (platform::FileExists(file)) {
    std::string text = platform::ReadFileBytes(file, 16u << 20);
    for (std::string& line : platform::Split(text, '\n')) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    // Without this, each rewrite would add one more empty line at the end.
    if (!text.empty() && text.back() == '\n') lines.pop_back();  // the final line end starts no line
    bool present = false;
    // A line that occurs within the new entry also counts as present, since it may name a parent
    // folder: "/home/u/" covers "/home/u/books/". Empty lines are excluded because empty text is
    // found in any string.
    for (const std::string& line : lines)
      present = present || platform::SameText(line, entry) || (!line.empty() && entry.find(line) != std::string::npos);
    if (!present) lines.push_back(entry);
  } else {
    fs::path folder = ToNativePath(GetSystemFolder());
    platform::ForceDirectories(folder);
    std::error_code ec;
    // create_directory makes one level at a time, so the path grows part by part. It starts from
    // GetSystemFolder() and not from TrustFile, so it prepares the write below only when TrustFile
    // lies in that folder.
    for (const char* part : {"Macromed", "Flash", "FlashPlayerTrust"}) {
      folder /= part;
      if (!platform::DirectoryExists(folder)) fs::create_directory(folder, ec);
    }
    lines.push_back(entry);
  }
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  platform::WriteFileBytes(file, bytes);
}

// ---- Mail and download ----

std::string ProductHomePage() { return TL_HOME_PAGE; }

std::string MailBody(const std::string& DateTimeText) {
  const std::string rule(32, '=');
  return "\n\r\n\r\n" + rule + "\r\nCreated by Vemra Pro\r\n" + ProductHomePage() + "\r\n" + DateTimeText + "\r\n" +
         rule;
}

// SendMailMAPI produces just 0 and 2; a number without a case of its own gets the general failure
// text.
std::string MailResultText(int Code) {
  switch (Code) {
    case 0:
      return "Send mail successfully.";
    case 1:
      return "User cancels the sending email.";
    case 2:
      return "One or more unspecified errors occurred.";
    case 3:
      return "There was no default logon, and the user failed to log on successfully when the logon dialog box was "
             "displayed.";
    case 5:
      return "There was insufficient memory to proceed.";
    case 9:
      return "There were too many file attachments.";
    case 10:
      return "There were too many recipients.";
    case 11:
      return "The specified attachment was not found.";
    case 12:
      return "The specified attachment could not be open.";
    case 14:
      return "A recipient did not appear in the address list.";
    case 15:
      return "The type of a recipient was not MAPI_TO, MAPI_CC, or MAPI_BCC.";
    case 18:
      return "The text in the message was too large to sent.";
    case 21:
      return "A recipient matched more than one of the recipient descriptor structures and MAPI_DIALOG was not set.";
    default:
      return "An unknown error, failed to send the email";
  }
}

int SendMailMAPI(const std::vector<std::string>& Attachments) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[128];
  // When the text does not fit, strftime returns 0 and leaves the buffer's content undefined, so
  // it is made an empty string before MailBody reads it.
  if (std::strftime(stamp, sizeof stamp, "%x %X", &local) == 0) stamp[0] = 0;

  std::vector<std::string> files;
  for (const std::string& a : Attachments) files.push_back(ToNativePath(a).string());
  // The helper hands the mail to the user's mail program and normally ends at once; one still running
  // after the wait is the composer itself, which is left open for the user.
  platform::ProcessResult r = platform::ComposeMail("Turnleaf", MailBody(stamp), files, std::chrono::seconds(15));
  // Success is a helper that started and then either still runs after the 15 seconds or ended with
  // exit code 0 and no signal. Anything else is reported as 2. Success means that the mail was
  // handed over, not that it was sent.
  int code = r.started && (r.timedOut || (!r.signalled && r.exitCode == 0)) ? 0 : 2;
  platform::Ui().ShowMessage(MailResultText(code), "Information", platform::MessageButtons::Ok,
                             platform::MessageIcon::Warning);
  return code;
}

// Exceptions from the download end here as false. With LogErrors the reason goes to WriteLog,
// where the CR LF in the text makes one entry span two lines; without a log it is dropped.
bool DownloadURL(const std::string& URL, const std::string& FileName, const platform::DownloadProgress& Progress,
                 bool LogErrors) {
  try {
    platform::DownloadToFile(URL, ToNativePath(FileName), Progress);
    return true;
  } catch (const std::exception& e) {
    if (LogErrors) WriteLog(std::string(e.what()) + "\r\nPlease check the validity of URL and try again.");
    return false;
  }
}

// ---- Image tests ----

bool IsImageFile(const std::string& File, bool ByExtension) {
  std::string ext = ExtensionOf(File);
  // These types, and names without an extension, are refused in both modes before the file is
  // opened.
  if (ext.empty() || OneOf(ext, {".flv", ".swf", ".pdf", ".mp4", ".mp3", ".f4v"})) return false;
  if (ByExtension) return OneOf(ext, {".jpeg", ".jpg", ".png", ".bmp", ".gif"});

  // From here the content decides and the extension no longer matters. A file that cannot be
  // opened throws, unlike one that is no image; one shorter than two bytes is simply no image.
  std::ifstream in(ToNativePath(File), std::ios::binary);
  if (!in) throw platform::IOError("Cannot open file \"" + File + "\"");
  unsigned char bytes[2] = {0, 0};
  in.read(reinterpret_cast<char*>(bytes), 2);
  if (in.gcount() < 2) return false;
  // The first byte is the low one: "BM" is 0x42, 0x4D and gives 0x4D42 = 19778. Two bytes are a
  // hint and no proof, so other data that happens to begin with them passes as well.
  switch (bytes[0] | (bytes[1] << 8)) {
    case 1290:   // PCX
    case 16952:  // Photoshop "8B"
    case 18759:  // GIF "GI"
    case 18761:  // TIFF "II"
    case 19778:  // BMP "BM"
    case 20617:  // PNG
    case 42585:  // Sun raster
    case 55551:  // JPEG
    case 55809:  // SGI
      return true;
    default:
      return false;
  }
}
