/*
 * Appends a book's files and its two XML documents to the end of an existing target file, turning
 * it into a container. Merge drives the work: each Store method copies its sources through
 * AppendFile or AppendIndexedFile and writes the resulting end position and size into the Project
 * and Book models. The models are serialised last, so the documents at the end of the container
 * carry the references to everything before them. The sources must be loaded and the target set
 * before Merge, and the append helpers work only while Merge has Stream pointing at the open
 * output. When publishing, the names in both documents are also made relative to the book. An
 * error during the merge cuts the target back to its starting length.
 */
#include "model/ProjectSaver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstring>
#include <sstream>
#include <vector>

#include "model/AppMessages.h"
#include "model/ContainerFile.h"
#include "model/GDIUtils.h"
#include "model/NymLog.h"
#include "model/NymUtils.h"
#include "model/ZipRoutines.h"
#include "model/uPathGetter.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace {

// A name joined to the working book must stay inside it; one that does not is logged and treated as
// a missing file, so a save never reads outside the working folder.
std::string InsideWorkBook(const std::string& F, const std::string& name) {
  // An empty name is let through and gives F itself. A refused name gives an empty string, which
  // SourceExists reports as missing.
  if (name.empty() || platform::IsConfinedRelativePath(name)) return F + name;
  WriteLog("Refused to store \"" + platform::ToSlashes(name) + "\": the name leads outside the working folder");
  return std::string();
}

using platform::ToNativePath;

// Attributes (and, in the settings document, leaf elements) that name files.
bool IsFileNameAttribute(const std::string& name) {
  // Compared exactly, so entries must be in the spelling the documents use. The list matters for
  // full paths outside the published roots: a file attribute that is not listed here would keep
  // its whole path in a published book.
  static const char* const kNames[] = {"filename",    "filenamesrc", "topfile",    "bottomfile",  "layoutfile",
                                       "print",       "searchtxt",   "download",   "pagethumb",   "photoviewthumb",
                                       "mobilefile1", "mobilefile2", "bgsound",    "searchindex", "src",
                                       "thumb",       "preview",     "background", "langpath"};
  for (const char* known : kNames)
    if (name == known) return true;
  return false;
}

// A name as a published program carries it: relative to the book. A name inside one of `roots` (the
// book files folders first, then the working folder) loses the root; any other full path keeps only
// its file name, so no folder of the author's machine travels with the book.
std::string PublishedName(const std::string& value, const std::vector<std::string>& roots, bool fileAttribute) {
  // Names without a drive count as relative already. With the root "C:/work/", "C:\work\res\a.png"
  // becomes "res\a.png", while "D:\art\a.png" becomes "a.png" for a file attribute and stays whole
  // for any other value.
  if (value.empty() || IsURL(value) || !platform::PathHasDrive(value)) return value;
  const std::string slashed = platform::ToSlashes(value);
  for (const std::string& root : roots) {
    // The first matching root wins, so a nested folder must come before the one that contains it.
    // The comparison is case-sensitive, and a value equal to the root is not cut, as nothing would
    // be left of it.
    if (root.empty() || slashed.size() <= root.size() || slashed.compare(0, root.size(), root) != 0) continue;
    return platform::ReplaceAll(slashed.substr(root.size()), "/", "\\");
  }
  return fileAttribute ? platform::ExtractFileName(value) : value;
}

// Rewrites every name of an XML document (see PublishedName); other values only when they begin with
// one of the roots.
std::string WithPublishedNames(const std::string& xml, const std::vector<std::string>& roots) {
  platform::XmlDocument document = platform::XmlDocument::Parse(xml, "published book");
  std::vector<platform::XmlNode> todo{document.Root()};
  for (size_t i = 0; i < todo.size(); ++i) {
    platform::XmlNode node = todo[i];
    if (!node) continue;
    for (const platform::XmlAttribute& attribute : node.Attributes()) {
      const std::string published = PublishedName(attribute.value, roots, IsFileNameAttribute(attribute.name));
      if (published != attribute.value) node.SetAttribute(attribute.name, published);
    }
    const std::vector<platform::XmlNode> children = node.ChildElements();
    // The settings document keeps its values as the texts of leaf elements.
    if (children.empty() && node.FirstChild()) {
      const std::string text = node.Text();
      const std::string published = PublishedName(text, roots, IsFileNameAttribute(node.Name()));
      if (published != text) node.SetText(published);
    }
    for (const platform::XmlNode& child : children) todo.push_back(child);
  }
  return document.SaveToString();
}

// A step's log text with the path in place of its "%s".
void LogPath(const char* pattern, const std::string& path) {
  // A null pattern means the caller expects the case and wants no log line, as for a book without
  // a table of contents file.
  if (!pattern) return;
  std::string text = pattern;
  size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, platform::ToSlashes(path));
  WriteLog(text);
}

// An empty name counts as missing without a disk lookup, so optional names can be passed in
// unchecked.
bool SourceExists(const std::string& path) { return !path.empty() && platform::FileExists(ToNativePath(path)); }

// An open source file, read-only, closed with the object.
class SourceFile {
 public:
  // Raises IOError with the system's reason when the file cannot be opened or measured. The length
  // is taken once, here, so the room check, the copy and the stored length all use the same
  // figure.
  explicit SourceFile(const std::string& path) : name_(ToNativePath(path)) {
    fd_ = ::open(name_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw platform::IOError("Cannot open \"" + path + "\". " + std::strerror(errno));
    struct stat info {};
    if (::fstat(fd_, &info) != 0) throw platform::IOError("Cannot read \"" + path + "\". " + std::strerror(errno));
    size_ = static_cast<uint64_t>(info.st_size);
  }
  ~SourceFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;
  int fd() const { return fd_; }
  uint64_t size() const { return size_; }
  const std::filesystem::path& name() const { return name_; }

 private:
  std::filesystem::path name_;
  int fd_ = -1;
  uint64_t size_ = 0;
};

// The promise that nothing was saved holds because the room checks run inside Merge's try block,
// whose handler truncates the target before the error travels on.
[[noreturn]] void TooLarge(const std::string& target) {
  throw platform::IOError("The project is too large for a project file: its files and documents pass the 4 GB that \"" +
                          target + "\" can address; nothing was saved");
}

std::string ElementNumber(int i) { return std::to_string(i); }

}  // namespace

// The position of a key is stored in the container as the index of its button image ("firstpage"
// is 0, "search" is 18). Reordering or inserting keys would give the images in existing containers
// to the wrong buttons.
const std::array<const char*, 19>& NavBtnInfoKeys() {
  static const std::array<const char*, 19> keys = {
      "firstpage",  "lastpage",       "previous", "next",      "play",     "stop",  "thumbnail",
      "fullscreen", "exitfullscreen", "music",    "mute",      "download", "print", "toc",
      "zoomin",     "zoomout",        "share",    "bookmarks", "search"};
  return keys;
}

// Pads to at least four digits: 7 gives "0007", 12345 stays "12345". The length test also keeps
// the unsigned subtraction from wrapping for longer numbers.
std::string ContainerPageNumber(int value) {
  std::string text = std::to_string(value);
  if (text.size() < 4) text.insert(0, 4 - text.size(), '0');
  return text;
}

TProjectSaver::TProjectSaver(platform::MessageTarget window) : Window(std::move(window)) {}

TProjectSaver::~TProjectSaver() = default;

void TProjectSaver::SetTarget(const std::string& FileName) { TargetFile = FileName; }

// Both models are dropped before anything is read, so when the settings fail to load, Book is null
// and Merge refuses to run on a mixed pair.
void TProjectSaver::LoadSources(const std::string& projectXmlFile, const std::string& bookXmlFile) {
  ProjectXmlFile = projectXmlFile;
  BookXmlFile = bookXmlFile;
  Project.reset();
  Book.reset();
  Project = std::make_unique<TQBProject>();
  Project->LoadFromFile(ToNativePath(ProjectXmlFile));
  Book = std::make_unique<TMBook>();
  Book->LoadFromFile(ToNativePath(BookXmlFile));
}

// PublishMode is not cleared afterwards: a later Merge on the same object publishes as well.
bool TProjectSaver::MergeForPublish() {
  PublishMode = true;
  return Merge();
}

// Steps 1 to 9 mark the single parts of the book, and 10 + p follows page p. Without a window the
// merge runs silently.
void TProjectSaver::Progress(int step) {
  if (Window) platform::Send(Window, WM_SAVE_PROGRESS, step, 0);
}

// Tests bytes against the limit first, since limit - bytes is unsigned and would wrap to a huge
// value otherwise. With a limit of 4294967295 and 104 bytes to add, the stream may be at most
// 4294967191 long.
void TProjectSaver::CheckRoom(uint64_t bytes, uint64_t limit) const {
  if (bytes > limit || Stream->Size() > limit - bytes) TooLarge(TargetFile);
}

// Writes the content followed by its length, and returns the position just after that length. A
// reader therefore starts from the end of a block and works backwards.
TProjectSaver::TBlockRef TProjectSaver::AppendFile(const std::string& Source) {
  if (!Stream) throw std::logic_error("TProjectSaver.AppendFile: no merge in progress");
  SourceFile source(Source);
  // Nothing is written for an empty file. Position 0 can stand for "not stored" because a real
  // block ends at 5 or later: one byte of content plus the four of the length.
  if (source.size() == 0) return {};
  CheckRoom(source.size() + 4, RoomLimit);
  Stream->CopyFrom(source.fd(), source.size(), source.name());
  Stream->WriteU32(static_cast<uint32_t>(source.size()));
  // Storing 100 bytes at offset 1000 leaves the stream at 1104 and returns {1104, 104}; the
  // content begins at 1104 - 104 = 1000.
  return {static_cast<uint32_t>(Stream->Size()), static_cast<uint32_t>(source.size() + 4)};
}

// Group member form of AppendFile: the index goes between the content and the length, so 100 bytes
// of content take 108 in the stream. An empty source is not skipped here but gives a record of 8
// bytes.
TProjectSaver::TBlockRef TProjectSaver::AppendIndexedFile(const std::string& Source, int32_t Index) {
  if (!Stream) throw std::logic_error("TProjectSaver.AppendIndexedFile: no merge in progress");
  SourceFile source(Source);
  CheckRoom(source.size() + 8, RoomLimit);
  Stream->CopyFrom(source.fd(), source.size(), source.name());
  Stream->WriteI32(Index);
  Stream->WriteU32(static_cast<uint32_t>(source.size()));
  return {static_cast<uint32_t>(Stream->Size()), static_cast<uint32_t>(source.size() + 4)};
}

// Missing and empty sources both give a zero reference and at most a log line, so an absent
// optional file never stops a save. Failures to open or copy an existing file, or to find room for
// it, are still raised.
TProjectSaver::TBlockRef TProjectSaver::StoreFile(const std::string& Source, const char* MissingText,
                                                  const char* EmptyText) {
  if (!SourceExists(Source)) {
    LogPath(MissingText, Source);
    return {};
  }
  TBlockRef ref = AppendFile(Source);
  if (ref.pos == 0) LogPath(EmptyText, Source);
  return ref;
}

// The target must exist already, because the blocks are added after whatever it holds. The Store
// steps must all come before the serialisation below: a reference set later would not reach the
// stored documents.
bool TProjectSaver::Merge() {
  if (!SourceExists(TargetFile)) {
    std::string text = "File not found in TProjectSaver.Merge: \"%s\"";
    text.replace(text.find("%s"), 2, TargetFile);
    throw platform::IOError(text);
  }
  if (!Project || !Book) throw std::logic_error("TProjectSaver.Merge: the sources were not loaded");

  const std::filesystem::path target = ToNativePath(TargetFile);
  struct stat info {};
  // A target its owner may not write, such as one with mode 0444, becomes 0644 so that it can be
  // opened for appending; the other permission bits are kept.
  if (::stat(target.c_str(), &info) == 0 && !(info.st_mode & S_IWUSR))
    ::chmod(target.c_str(), (info.st_mode & 07777) | S_IWUSR);

  TContainerOutput output(target);
  const uint64_t startSize = output.Size();
  // Points at a local object, so both ways out of this function must set Stream back to null
  // before output is destroyed.
  Stream = &output;
  try {
    const std::string F = GetBookFilesFolder(GetWorkFolder(true));
    // Where the files made for this output lie (see PublishFilesFolder).
    const std::string P = PublishMode && !PublishFilesFolder.empty() ? PublishFilesFolder : F;

    StoreBackground();
    Progress(1);
    StoreNavBtnGroup();
    Progress(2);
    StoreNavBarGroup();
    Progress(3);

    TQBPreloader& preloader = Project->preloader();
    preloader.pos_ = preloader.size_ = 0;
    TBlockRef ref = StoreFile(P + "book.swf", "preloader file dont exist: \"%s\"", "Failed to merge file: \"%s\"");
    preloader.pos_ = ref.pos;
    preloader.size_ = ref.size;
    Progress(4);

    StoreLogo();
    Progress(5);

    Book->pos_search_ = Book->size_search_ = 0;
    ref = StoreFile(InsideWorkBook(F, Book->searchindex), "search file dont exist: \"%s\"",
                    "Failed to merge search file: \"%s\"");
    Book->pos_search_ = ref.pos;
    Book->size_search_ = ref.size;
    Progress(6);

    TQBToc& toc = Project->toc();
    toc.pos_ = toc.size_ = 0;
    ref = StoreFile(InsideWorkBook(F, toc.filename), nullptr, "Failed to merge file: \"%s\"");
    toc.pos_ = ref.pos;
    toc.size_ = ref.size;
    Progress(7);

    // The chapter music is taken from the first chapter, the same one whose pages StorePages
    // stores.
    if (Book->Chapters().Count() > 0) {
      TMChapter* chapter = Book->Chapters().GetItem(0);
      chapter->pos_ = chapter->size_ = 0;
      ref = StoreFile(chapter->bgsound, "Bgsound dont exist: \"%s\"", "Failed to merge file: \"%s\"");
      chapter->pos_ = ref.pos;
      chapter->size_ = ref.size;
    }
    Progress(8);

    Book->pos_download_ = Book->size_download_ = 0;
    // A project file keeps the download whatever the toolbar shows; a published book carries it
    // only when its download button is on. StorePages applies the same rule to the page downloads.
    if (!PublishMode || Project->navbtn().download) {
      // Only the file name of the stored value is used, so the source is looked up in the book's
      // downloads folder whatever path the document gives.
      ref = StoreFile(F + "res\\downloads\\" + platform::ExtractFileName(Book->download), nullptr,
                      "Failed to merge file: \"%s\"");
      Book->pos_download_ = ref.pos;
      Book->size_download_ = ref.size;
    }
    Progress(9);

    StoreLanguages(P);
    StorePages(F);
    StorePublishFiles();

    std::ostringstream bookXml;
    Book->SaveToStream(bookXml);
    std::ostringstream projectXml;
    Project->SaveToStream(projectXml);
    std::string book = bookXml.str();
    std::string project = projectXml.str();
    if (PublishMode) {
      // The player finds every file by a name relative to its book; the author's folders stay at home.
      auto root = [](const std::string& folder) {
        // The closing separator keeps the root "C:/work" from matching "C:/workshop/a.png". An
        // empty folder stays empty, and PublishedName skips it.
        return folder.empty() ? folder : platform::ToSlashes(platform::IncludeTrailingSeparator(folder, '\\'));
      };
      // The working folder comes last: tried first, it would match files of the book as well and
      // leave the book folder's own name in front of their relative names.
      const std::vector<std::string> roots = {root(P), root(F), root(GetWorkFolder(true))};
      book = WithPublishedNames(book, roots);
      project = WithPublishedNames(project, roots);
    }
    // Measured after the names are rewritten, since that changes the sizes. The extra 8 bytes are
    // the two length fields.
    CheckRoom(static_cast<uint64_t>(book.size()) + project.size() + 8);
    // Each length follows its document so that both can be found from the end of the file. With a
    // book of 500 bytes and settings of 300, the settings start 304 bytes before the end, the
    // book's length lies at 308 and the book starts at 808.
    output.Write(book.data(), book.size());
    output.WriteU32(static_cast<uint32_t>(book.size()));
    output.Write(project.data(), project.size());
    output.WriteU32(static_cast<uint32_t>(project.size()));

    if (Window) platform::Send(Window, WM_SAVE_DONE, 9, 0);
  } catch (...) {
    Stream = nullptr;
    // StoreBackground and StoreNavBarGroup lower the limit for a while; an error raised inside
    // them skips their own reset.
    RoomLimit = UINT32_MAX;
    // Leave the target as it was rather than a container that no reader can trust.
    try {
      output.Truncate(startSize);
    } catch (const std::exception& error) {
      // A failed cut is only logged, so the caller receives the error that stopped the merge and
      // not this later one.
      WriteLog(std::string("TProjectSaver.Merge: the target could not be cut back: ") + error.what());
    }
    throw;
  }
  Stream = nullptr;
  output.Close();
  return true;
}

void TProjectSaver::StoreBackground() {
  TQBBackground& background = Project->background();
  background.pos_ = 0;
  background.size_ = 0;
  // The background's reference is a signed field in the settings.
  RoomLimit = INT32_MAX;
  TBlockRef ref =
      StoreFile(background.filename, "Background File dont exist: \"%s\"", "Failed to merge Background file: \"%s\"");
  RoomLimit = UINT32_MAX;
  // The cast cannot turn negative: the lowered limit kept the end of the block within the signed
  // range.
  background.pos_ = static_cast<int32_t>(ref.pos);
  background.size_ = ref.size;
}

// The group is a run of indexed images closed by the skin's ini file as a plain block. The ini
// must be stored last, because the group's reference is the end of that block and reading goes
// backwards from there.
void TProjectSaver::StoreNavBtnGroup() {
  TQBButtons& buttons = Project->navbtn();
  buttons.pos_ = 0;
  buttons.size_ = 0;
  if (buttons.name.empty()) return;
  // The skin name comes from a settings file that may have been made elsewhere: it must name a
  // folder of the program's skins, nothing beside them.
  if (!platform::IsConfinedRelativePath(buttons.name)) {
    WriteLog("Toolbar button skin refused, its name leads outside the skins folder: \"" +
             platform::ToSlashes(buttons.name) + "\"");
    return;
  }
  const std::string ini = GetResNavBtnInfoIni(true, buttons.name);
  const std::string folder = platform::ExtractFilePath(ini);
  const uint64_t before = Stream->Size();
  const auto& keys = NavBtnInfoKeys();
  for (size_t index = 0; index < keys.size(); ++index) {
    std::string name = IniReadString(ini, "info", keys[index], "");
    // A button the skin leaves out is skipped without renumbering the rest, so the stored indexes
    // can have gaps.
    if (name.empty()) continue;
    if (!platform::IsConfinedRelativePath(name)) {
      WriteLog("Toolbar button image refused, its name leads outside the skin: \"" + platform::ToSlashes(name) + "\"");
      continue;
    }
    if (SourceExists(folder + name)) AppendIndexedFile(folder + name, static_cast<int32_t>(index));
  }
  TBlockRef ref = SourceExists(ini) ? AppendFile(ini) : TBlockRef{};
  buttons.pos_ = ref.pos;
  // Spans the whole group, not just the ini. A 100-byte image and a 50-byte ini stored from offset
  // 1000 take 108 + 54 bytes, giving position 1162 and size 162.
  buttons.size_ = static_cast<uint32_t>(Stream->Size() - before);
}

// Same layout as the button group, but with two fixed members, index 0 for the top file and 1 for
// the bottom file, whose names come from the settings instead of the ini.
void TProjectSaver::StoreNavBarGroup() {
  TQBNavBar& bar = Project->navbar();
  bar.pos_ = 0;
  bar.size_ = 0;
  if (bar.name.empty()) return;
  if (!platform::IsConfinedRelativePath(bar.name)) {
    WriteLog("Navigation bar skin refused, its name leads outside the skins folder: \"" +
             platform::ToSlashes(bar.name) + "\"");
    return;
  }
  const std::string ini = GetResNavBarInfoIni(true, bar.name);
  const std::string folder = platform::ExtractFilePath(ini);
  const uint64_t before = Stream->Size();
  RoomLimit = INT32_MAX;  // the bar's reference is a signed field in the settings
  const std::string members[2] = {bar.topfile, bar.bottomfile};
  for (int index = 0; index < 2; ++index) {
    if (members[index].empty()) continue;
    if (!platform::IsConfinedRelativePath(members[index])) {
      WriteLog("Navigation bar file refused, its name leads outside the skin: \"" +
               platform::ToSlashes(members[index]) + "\"");
      continue;
    }
    if (SourceExists(folder + members[index])) AppendIndexedFile(folder + members[index], index);
  }
  TBlockRef ref = SourceExists(ini) ? AppendFile(ini) : TBlockRef{};
  // Raised again only after the ini is stored, because the end of that block is the value that has
  // to fit the signed field.
  RoomLimit = UINT32_MAX;
  bar.pos_ = static_cast<int32_t>(ref.pos);
  bar.size_ = static_cast<uint32_t>(Stream->Size() - before);
}

void TProjectSaver::StoreLogo() {
  TQBLogo& logo = Project->logo();
  logo.pos_ = 0;
  logo.size_ = 0;
  if (!SourceExists(logo.filename)) {
    LogPath("logo dont exist: \"%s\"", logo.filename);
    return;
  }
  std::string source = logo.filename;
  // An empty file or a box without a positive width and height skips the shrinking, and the logo
  // goes in as it is.
  if (logo.width > 0 && logo.height > 0 && platform::FileSize(ToNativePath(source)) > 0) {
    // A logo larger than its box travels as a shrunk copy. One that cannot be read as an image
    // (a movie, a damaged file) is stored as it is rather than failing the whole save.
    try {
      platform::ImageSize size = GetImageSize(source);
      // One side over the box is enough: with a box of 200 by 200, a logo of 300 by 100 is shrunk
      // and one of 150 by 100 is not.
      if (size.width > logo.width || size.height > logo.height) {
        TLTWHRect fitted = FitRect(size.width, size.height, logo.width, logo.height);
        const std::string scratch =
            PublishMode && !PublishFilesFolder.empty() ? PublishFilesFolder : GetWorkLogoPath(true);
        std::string copy =
            scratch + NewGUIDString() + platform::AsciiLowerCase(platform::ExtractFileExt(logo.filename));
        ResizeImage(source, copy, fitted.Width, fitted.Height, 0);
        // Switched only once the copy has been written, so a failure in reading or resizing leaves
        // source on the original logo.
        source = copy;
      }
    } catch (const std::exception& error) {
      WriteLog("The logo is stored unchanged, it could not be shrunk: \"" + platform::ToSlashes(logo.filename) +
               "\": " + error.what());
    }
  }
  TBlockRef ref = AppendFile(source);
  if (ref.pos == 0) LogPath("Failed to merge file: \"%s\"", logo.filename);
  logo.pos_ = ref.pos;
  logo.size_ = ref.size;
}

// Merge passes the folder of the files made for this output here, which need not be the working
// book. The languages travel as a single archive, built in their own folder just before it is
// appended.
void TProjectSaver::StoreLanguages(const std::string& F) {
  Book->pos_langs_ = 0;
  Book->size_langs_ = 0;
  const std::string folder = F + "res\\languages\\";
  const std::string zip = folder + "langs.zip";
  bool zipped = platform::DirectoryExists(ToNativePath(folder)) && ZipFolder(1, nullptr, folder, {}, zip);
  TBlockRef ref = zipped && SourceExists(zip) ? AppendFile(zip) : TBlockRef{};
  if (ref.pos != 0) {
    Book->pos_langs_ = ref.pos;
    Book->size_langs_ = ref.size;
    // The archive is only a carrier; once its bytes are in the container it is removed from among
    // the language files.
    platform::DeleteFileAt(ToNativePath(zip));
  } else {
    LogPath("Failed to merge file: \"%s\"", zip);
  }
}

// Stores the files of each page and replaces their names in Book with the ones they have inside
// the container. The source paths are lost by this, so LoadSources has to run again before another
// Merge.
void TProjectSaver::StorePages(const std::string& F) {
  if (Book->Chapters().Count() == 0) return;
  TMPages& pages = Book->Chapters().GetItem(0)->Pages();
  const bool storeDownloads = !PublishMode || Project->navbtn().download;
  for (int p = 0; p < pages.Count(); ++p) {
    TMPage* page = pages.GetItem(p);
    const std::string P = ContainerPageNumber(p);
    // Two numberings are in use: P counts pages from zero and Q from one, so the first page has
    // "page_0000" for its main file but "page0001_i2" for its mobile one.
    const std::string Q = ContainerPageNumber(p + 1);
    TBasicVisualPageElements& elements = page->elem();

    for (int i = 0; i < elements.Count(); ++i) {
      auto* element = dynamic_cast<TBasicVisualPageFileElement*>(elements.GetItem(i));
      if (!element) continue;
      auto* video = dynamic_cast<TMVid*>(element);
      element->pos_ = element->size_ = 0;
      if (video) video->pos_pre_ = video->size_pre_ = 0;
      const std::string src = element->Getsrc();
      // An element that points to the web keeps its address and zero references; for a video this
      // also leaves the preview name untouched.
      if (IsURL(src)) continue;
      if (SourceExists(src)) {
        TBlockRef ref = AppendFile(src);
        if (ref.pos == 0) LogPath("Failed to merge file: \"%s\"", src);
        element->pos_ = ref.pos;
        element->size_ = ref.size;
        // The first element carries the plain page name and later ones add their unpadded
        // position: on the page at index 3, "page_0003.jpg" and then "page_0003_elem_2.jpg".
        element->Setsrc("res\\pages\\page_" + P + (i > 0 ? "_elem_" + ElementNumber(i) : std::string()) +
                        platform::ExtractFileExt(src));
      } else {
        LogPath("elem.src dont exist: \"%s\"", src);
      }
      if (video) {
        const std::string preview = video->preview;
        TBlockRef ref{};
        if (!preview.empty())
          ref = StoreFile(preview, "elem.preview dont exist: \"%s\"", "Failed to merge preview file: \"%s\"");
        video->pos_pre_ = ref.pos;
        video->size_pre_ = ref.size;
        // A video without a still (none could be taken) keeps none: a name of a file the project does not
        // carry would be reported missing each time the page is shown.
        video->preview =
            ref.pos == 0 ? std::string()
                         : "res\\pages\\preview_" + P + "_elem_" + ElementNumber(i) + platform::ExtractFileExt(preview);
      }
    }

    page->pos_mobilefile2 = page->size_mobilefile2 = 0;
    if (SourceExists(page->mobilefile2)) {
      TBlockRef ref = AppendFile(page->mobilefile2);
      if (ref.pos == 0) LogPath("Failed to Page.mobilefile2: \"%s\"", page->mobilefile2);
      page->pos_mobilefile2 = ref.pos;
      page->size_mobilefile2 = ref.size;
      page->mobilefile2 = "res\\mobile\\page" + Q + "_i2" + platform::ExtractFileExt(page->mobilefile2);
    } else {
      LogPath("Page.mobilefile2 dont exist: \"%s\"", page->mobilefile2);
    }

    // No block is stored for the print file. Its name is redirected to the page's first image, or
    // to the still of its first video, which works only after the loop above has given those their
    // container names.
    if (!SourceExists(page->print)) {
      LogPath("Page.print dont exist: \"%s\"", page->print);
    } else if (elements.Count() > 0) {
      TBasicVisualPageElement* first = elements.GetItem(0);
      if (auto* image = dynamic_cast<TMImg*>(first))
        page->print = image->Getsrc();
      else if (auto* video = dynamic_cast<TMVid*>(first))
        page->print = video->preview;
    }

    page->pos_search_ = page->size_search_ = 0;
    if (SourceExists(page->searchtxt)) {
      TBlockRef ref = AppendFile(page->searchtxt);
      if (ref.pos == 0) LogPath("Failed to merge file: \"%s\"", page->searchtxt);
      page->pos_search_ = ref.pos;
      page->size_search_ = ref.size;
      page->searchtxt = "res\\pages\\search_" + P + platform::ExtractFileExt(page->searchtxt);
    } else {
      LogPath("Page.searchtxt dont exist: \"%s\"", page->searchtxt);
    }

    page->pos_download_ = page->size_download_ = 0;
    if (storeDownloads) {
      TBlockRef ref = StoreFile(F + "res\\downloads\\" + platform::ExtractFileName(page->download),
                                "Page.download dont exist: \"%s\"", "Failed to merge file: \"%s\"");
      page->pos_download_ = ref.pos;
      page->size_download_ = ref.size;
    }
    if (PublishMode) {
      // A published program names its page files as the published folder does, not after the
      // document they were imported from; the player makes the pictures again under these names.
      if (page->pos_download_ != 0)
        page->download = "res\\downloads\\download_" + P + platform::ExtractFileExt(page->download);
      // The three picture names count differently: the first page gets "thumb_0.png" here, while
      // the two names below use "0001".
      page->pagethumb = "res\\thumbnails\\thumb_" + std::to_string(p) + ".png";
      page->photoviewthumb = "res\\pages\\thumb_" + Q + platform::ExtractFileExt(page->photoviewthumb);
      page->mobilefile1 = "res\\mobile\\page" + Q + "_i1" + platform::ExtractFileExt(page->mobilefile1);
    }

    Progress(10 + p);
  }
}

void TProjectSaver::StorePublishFiles() {
  // Each row ties a pair of reference fields in Project to its source file through member
  // pointers, so one loop serves them all. Another file needs a new row and its two fields in the
  // settings.
  struct Step {
    uint32_t TQBProject::*pos;
    uint32_t TQBProject::*size;
    std::string source;
    const char* missing;
  };
  const Step steps[] = {
      {&TQBProject::pos_bookinfo_, &TQBProject::size_bookinfo_, GetResFrameworkSWF(true),
       "bookinfo dont exist: \"%s\""},
      {&TQBProject::pos_mag_, &TQBProject::size_mag_,
       PublishFilesFolder.empty() ? GetWorkMagSWF(true) : PublishFilesFolder + "res\\other\\mag.swf",
       "magres dont exist: \"%s\""},
      {&TQBProject::pos_toolbar_, &TQBProject::size_toolbar_, GetWorkToolbarPath(true) + "toolbar.swf",
       "toolbar dont exist: \"%s\""},
      {&TQBProject::pos_input_, &TQBProject::size_input_, GetWorkInputPNG(true), "input dont exist: \"%s\""},
      {&TQBProject::pos_vs_, &TQBProject::size_vs_, GetResOtherPath(true) + "videoskin.swf",
       "videoskin dont exist: \"%s\""},
      {&TQBProject::pos_thumbswf_, &TQBProject::size_thumbswf_, GetWorkThumbSWFPath(true) + "thumb.swf",
       "thumbswf dont exist: \"%s\""},
  };
  for (const Step& step : steps) {
    // A project file never carries these; references left from an earlier container must not survive.
    (*Project).*step.pos = 0;
    (*Project).*step.size = 0;
    // Checked after the reset above, so a plain save still clears the references before it moves
    // on.
    if (!PublishMode) continue;
    TBlockRef ref = StoreFile(step.source, step.missing, "Failed to merge file: \"%s\"");
    (*Project).*step.pos = ref.pos;
    (*Project).*step.size = ref.size;
  }
}
