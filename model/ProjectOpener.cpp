#include "model/ProjectOpener.h"

#include <sstream>
#include <stdexcept>

#include "model/AppMessages.h"
#include "model/BookLinksFile.h"
#include "model/ContainerFile.h"
#include "model/ContainerPathGuard.h"
#include "model/GDIUtils.h"
#include "model/LibraryFiles.h"
#include "model/NymLog.h"
#include "model/NymUtils.h"
#include "model/ProjectSaver.h"
#include "model/SWFStreamReader.h"
#include "model/ZipRoutines.h"
#include "model/uPathGetter.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace {

using platform::ToNativePath;

bool IsBlank(const std::string& text) { return platform::Trim(text).empty(); }

int RoundProduct(double a, double b) { return static_cast<int>(platform::Round(a * b)); }

std::string Range(uint64_t pos, uint64_t size) {
  return " (pos_ " + std::to_string(pos) + ", size_ " + std::to_string(size) + ")";
}

}  // namespace

TProjectOpener::TProjectOpener(platform::MessageTarget window) : Window(std::move(window)) {}

TProjectOpener::~TProjectOpener() = default;

void TProjectOpener::Damaged(const std::string& detail) const {
  throw platform::IOError("\"" + FileName + "\" is not a project file or it is damaged: " + detail);
}

void TProjectOpener::SetCancel(bool Value) {
  if (Value) Cancelled = true;
}

void TProjectOpener::SendProgress(int done) {
  if (Window) platform::Send(Window, WM_LOAD_PROGRESS, done, 100);
}

// ---- documents ----

void TProjectOpener::Open(const std::string& fileName) {
  FileName = fileName;
  Stream.reset();
  Stream = std::make_unique<TContainerInput>(ToNativePath(fileName));
  Book = std::make_unique<TMBook>();
  Project = std::make_unique<TQBProject>();
  if (UsePlayerDefaults) Project->UsePlayerDefaults();
  SplitProj();
  SplitMagProj();
  ConfineContainerPaths(*Project, *Book);
}

void TProjectOpener::SplitProj() {
  const uint64_t size = Stream->Size();
  if (size < 8) Damaged("the file is too short");
  const uint32_t length = Stream->ReadU32At(size - 4);
  if (length > size - 8) Damaged("the settings length " + std::to_string(length) + " does not fit the file");
  if (length > platform::kMaxXmlSize) Damaged("the settings document is larger than the limit");
  Cursor = size - 4 - length;
  Project->LoadFromXMLText(Stream->ReadBytesAt(Cursor, length), "project settings of \"" + FileName + "\"");
  const std::string title = Project->exetitle;  // alive until the window has handled the message
  if (Window) platform::Send(Window, WM_LOAD_TITLE, 0, reinterpret_cast<intptr_t>(title.c_str()));
}

void TProjectOpener::SplitMagProj() {
  const uint32_t length = Stream->ReadU32At(Cursor - 4);
  if (length > Cursor - 4) Damaged("the book length " + std::to_string(length) + " does not fit the file");
  if (length > platform::kMaxXmlSize) Damaged("the book document is larger than the limit");
  BlocksEnd = Cursor - 4 - length;
  std::istringstream text(Stream->ReadBytesAt(BlocksEnd, length));
  Book->LoadFromStream(text);
}

// ---- blocks ----

TProjectOpener::TBlock TProjectOpener::PlainBlock(uint64_t pos, uint64_t size, const char* what) const {
  if (size < 4 || size > pos || pos > BlocksEnd)
    Damaged(std::string("the reference of the ") + what + " lies outside the stored files" + Range(pos, size));
  const uint32_t length = Stream->ReadU32At(pos - 4);
  if (length != size - 4)
    Damaged(std::string("the length of the ") + what + " does not match its reference" + Range(pos, size));
  return {pos - size, size - 4};
}

void TProjectOpener::Extract(const TBlock& block, const std::string& target) const {
  Stream->CopyRangeToFile(block.start, block.length, ToNativePath(target));
}

void TProjectOpener::ExtractPlain(uint64_t pos, uint64_t size, const std::string& target, const char* what) const {
  Extract(PlainBlock(pos, size, what), target);
}

bool TProjectOpener::ExtractNamed(const TBlock& block, const std::string& target, const char* what) const {
  try {
    Extract(block, target);
    return true;
  } catch (const TContainerTargetError& error) {
    WriteLog(std::string("The ") + what + " \"" + platform::ToSlashes(target) +
             "\" of the project file could not be written; it was left out: " + error.what());
    return false;
  }
}

bool TProjectOpener::ExtractNamedPlain(uint64_t pos, uint64_t size, const std::string& target, const char* what) const {
  return ExtractNamed(PlainBlock(pos, size, what), target, what);
}

template <class Member>
TProjectOpener::TBlock TProjectOpener::WalkGroup(uint64_t pos, uint64_t size, const char* what,
                                                 const std::string& iniTarget, Member member) {
  if (size < 4 || size > pos || pos > BlocksEnd)
    Damaged(std::string("the reference of the ") + what + " lies outside the stored files" + Range(pos, size));
  const uint64_t start = pos - size;
  const uint32_t iniLength = Stream->ReadU32At(pos - 4);
  if (iniLength > size - 4) Damaged(std::string("the ") + what + " settings do not fit their group");
  const TBlock ini{pos - 4 - iniLength, iniLength};
  Extract(ini, iniTarget);
  // Members are walked from the last to the first; each step moves back by at least 8 bytes.
  uint64_t cursor = ini.start;
  while (start < cursor) {
    if (cursor - start < 8) Damaged(std::string("a member of the ") + what + " is cut short");
    const uint32_t length = Stream->ReadU32At(cursor - 4);
    const int32_t index = Stream->ReadI32At(cursor - 8);
    if (length > cursor - start - 8) Damaged(std::string("a member of the ") + what + " does not fit its group");
    const TBlock block{cursor - 8 - length, length};
    member(index, block);
    cursor = block.start;
  }
  return ini;
}

// ---- split ----

void TProjectOpener::SplitAll() {
  PlayerExtras = true;
  Split();
}

void TProjectOpener::Split() {
  try {
    if (!Stream || !Project || !Book) throw std::logic_error("no project file is open");
    SplitProjBg();
    WriteLog("Finish SplitProjBg");
    SplitProjNavBtn();
    WriteLog("Finish SplitProjNavBtn");
    SplitProjNavBarBg();
    WriteLog("Finish SplitProjNavBarBg");
    SplitPreloader();
    WriteLog("Finish SplitPreloader");
    SplitLogo();
    WriteLog("Finish SplitLogo");
    SplitSearchFile();
    WriteLog("Finish SplitSearchFile");
    SplitToc();
    WriteLog("Finish SplitToc");
    SplitBgSound();
    SendProgress(5);
    if (Cancelled) return;

    SplitDownloadFiles();
    WriteLog("Finish SplitDownloadFiles");
    SendProgress(10);
    if (Cancelled) return;

    SplitLanguageXMLs();
    WriteLog("Finish SplitLanguageXMLs");
    SplitPages();
    WriteLog("Finish SplitPages");
    if (PlayerExtras) SplitPlayerExtras();
    if (Window) platform::Send(Window, WM_LOAD_DONE, 0, 0);
  } catch (const std::exception& error) {
    if (AppLog) AppLog->Log(std::string("[ProSaver.Split]: Error:") + error.what());
    throw std::runtime_error(error.what());
  }
}

void TProjectOpener::SplitProjBg() {
  TQBBackground& background = Project->background();
  // A moving background of the library that was a movie when the project was saved is the picture of
  // that name now (the stored movie showed nothing). The player shows the book as it was published.
  if (!UsePlayerDefaults) {
    if (const std::string picture = InstalledLibraryPicture(background.filename); !picture.empty()) {
      background.filename = picture;
      background.pos_ = 0;
      background.size_ = 0;
      return;
    }
  }
  if (IsBlank(background.filename) || background.pos_ <= 0 || background.size_ == 0) return;
  const std::string target = GetWorkBackgroundPath(true) + "background" + platform::ExtractFileExt(background.filename);
  ExtractPlain(static_cast<uint64_t>(background.pos_), background.size_, target, "background");
  background.filename = target;
}

void TProjectOpener::SplitProjNavBtn() {
  TQBButtons& buttons = Project->navbtn();
  if (buttons.pos_ == 0 || buttons.size_ == 0) return;
  const std::string ini = GetWorkNavBtnInfoIni(true);
  const std::string folder = GetWorkNavBtnPath(true);
  const auto& keys = NavBtnInfoKeys();
  WalkGroup(buttons.pos_, buttons.size_, "toolbar buttons", ini, [&](int32_t index, const TBlock& block) {
    if (index < 0 || index >= static_cast<int32_t>(keys.size())) return;
    const std::string name = IniReadString(ini, "info", keys[static_cast<size_t>(index)], "");
    if (IsBlank(name)) return;
    if (auto target = ConfinedTarget(folder, name, "toolbar button image"))
      ExtractNamed(block, *target, "toolbar button image");
  });
}

void TProjectOpener::SplitProjNavBarBg() {
  TQBNavBar& bar = Project->navbar();
  if (bar.pos_ == 0 || bar.size_ == 0) return;
  if (bar.pos_ < 0) Damaged("the reference of the navigation bar is negative");
  const std::string ini = GetWorkNavBarInfoIni(true);
  const std::string folder = platform::ExtractFilePath(ini);
  WalkGroup(static_cast<uint64_t>(bar.pos_), bar.size_, "navigation bar", ini, [&](int32_t index, const TBlock& block) {
    const std::string* name = index == 0 ? &bar.topfile : index == 1 ? &bar.bottomfile : nullptr;
    if (!name || IsBlank(*name)) return;
    if (auto target = ConfinedTarget(folder, *name, "navigation bar file"))
      ExtractNamed(block, *target, "navigation bar file");
  });
}

void TProjectOpener::SplitPreloader() {
  TQBPreloader& preloader = Project->preloader();
  if (IsBlank(preloader.filename) || preloader.pos_ == 0 || preloader.size_ == 0) return;
  ExtractPlain(preloader.pos_, preloader.size_, GetWorkFilesPath(true) + "book.swf", "preloader");
}

void TProjectOpener::SplitLogo() {
  TQBLogo& logo = Project->logo();
  if (IsBlank(logo.filename) || logo.pos_ == 0 || logo.size_ == 0) return;
  const std::string target =
      GetWorkLogoPath(true) + "logo" + platform::AsciiLowerCase(platform::ExtractFileExt(logo.filename));
  ExtractPlain(logo.pos_, logo.size_, target, "logo");
  // The name the project carried is a path on the machine that saved it; the next save takes the logo
  // from here.
  logo.filename = target;
}

void TProjectOpener::SplitSearchFile() {
  if (IsBlank(Book->searchindex) || Book->pos_search_ == 0 || Book->size_search_ == 0) return;
  const std::string name = platform::ExtractFileName(ToWindowsPath(Book->searchindex));
  if (auto target = ConfinedTarget(GetWorkSearchPath(true), name, "search file"))
    ExtractNamedPlain(Book->pos_search_, Book->size_search_, *target, "search file");
}

void TProjectOpener::SplitToc() {
  TQBToc& toc = Project->toc();
  if (IsBlank(toc.filename) || toc.pos_ == 0 || toc.size_ == 0) return;
  const std::string name = platform::ExtractFileName(toc.filename);
  if (auto target = ConfinedTarget(GetWorkTocPath(true), name, "table of contents"))
    ExtractNamedPlain(toc.pos_, toc.size_, *target, "table of contents");
}

void TProjectOpener::SplitBgSound() {
  if (Book->Chapters().Count() == 0) return;
  TMChapter* chapter = Book->Chapters().GetItem(0);
  if (IsBlank(chapter->bgsound) || chapter->pos_ == 0 || chapter->size_ == 0) return;
  const std::string target = GetWorkSoundsPath(true) + "bg.mp3";
  ExtractPlain(chapter->pos_, chapter->size_, target, "background sound");
  chapter->bgsound = target;  // as for the logo: the next save takes the sound from here
}

void TProjectOpener::SplitDownloadFiles() {
  try {
    if (Book->pos_download_ == 0) return;
    if (PlayerExtras && !Project->navbtn().download) return;
    const std::string F = GetBookFilesFolder(GetWorkFolder(true));
    const std::string name = platform::ExtractFileName(Book->download);
    if (auto target = ConfinedTarget(F + "res\\downloads\\", name, "download file"))
      ExtractNamedPlain(Book->pos_download_, Book->size_download_, *target, "download file");
  } catch (const std::exception& error) {
    WriteLog(std::string("[ProSaver.SplitDownloadFiles]: Error:") + error.what());
    throw;
  }
}

void TProjectOpener::SplitLanguageXMLs() {
  if (Book->pos_langs_ == 0 || Book->size_langs_ == 0) return;
  const std::string folder = GetWorkLanguagesPath(true);
  const std::string zip = folder + "langs.zip";
  ExtractPlain(Book->pos_langs_, Book->size_langs_, zip, "languages");
  // UnzipAll skips an entry that would land outside the folder. The languages are a few small text
  // files per language: an archive that unpacks to far more is refused as a whole.
  TZipOptions options;
  options.Limits.maxEntries = kMaxLanguageEntries;
  options.Limits.maxTotalBytes = kMaxLanguageBytes;
  if (!UnzipAll(&options, zip, folder))
    WriteLog("The languages of \"" + platform::ToSlashes(FileName) + "\" could not be unpacked: see the line above");
  platform::DeleteFileAt(ToNativePath(zip));
}

void TProjectOpener::SplitPageElement(TBasicVisualPageFileElement& element) {
  const std::string F = GetBookFilesFolder(GetWorkFolder(true));
  // Clipart and effects the project names where the library kept them as movies: the pictures of
  // the same names.
  if (element.pos_ == 0 && !UsePlayerDefaults) {
    if (const std::string picture = InstalledLibraryPicture(element.Getsrc()); !picture.empty())
      element.Setsrc(picture);
  }
  if (element.pos_ != 0) {
    auto target = ConfinedTarget(F, element.Getsrc(), "page element file");
    if (target && ExtractNamedPlain(element.pos_, element.size_, *target, "page element file")) {
      element.Setsrc(*target);
    } else if (target) {
      element.Setsrc("");
      element.pos_ = element.size_ = 0;
    }
  }
  if (auto* video = dynamic_cast<TMVid*>(&element); video && video->pos_pre_ != 0) {
    auto target = ConfinedTarget(F, video->preview, "video preview");
    if (target && ExtractNamedPlain(video->pos_pre_, video->size_pre_, *target, "video preview")) {
      video->preview = *target;
    } else if (target) {
      video->preview.clear();
      video->pos_pre_ = video->size_pre_ = 0;
    }
  }
}

void TProjectOpener::SplitPages() {
  try {
    const std::string F = GetBookFilesFolder(GetWorkFolder(true));
    TMPages* pages = Book->Chapters().Count() > 0 ? &Book->Chapters().GetItem(0)->Pages() : nullptr;
    const int n = pages ? pages->Count() : 0;
    WriteLog("Page Count: " + std::to_string(n));
    for (int p = 0; p < n; ++p) {
      TMPage& page = *pages->GetItem(p);
      if (!IsBlank(page.print)) page.print = F + page.print;
      if (page.pos_search_ != 0) {
        auto target = ConfinedTarget(F, page.searchtxt, "page text");
        if (target && ExtractNamedPlain(page.pos_search_, page.size_search_, *target, "page text")) {
          page.searchtxt = *target;
        } else if (target) {
          page.searchtxt.clear();
          page.pos_search_ = page.size_search_ = 0;
        }
      }
      // Every stored page download comes back; the writer stores them only when the book offers them.
      if (page.pos_download_ != 0) {
        const std::string name = platform::ExtractFileName(page.download);
        if (auto target = ConfinedTarget(F + "res\\downloads\\", name, "page download file"))
          ExtractNamedPlain(page.pos_download_, page.size_download_, *target, "page download file");
      }
      TBasicVisualPageElements& elements = page.elem();
      for (int i = 0; i < elements.Count(); ++i) {
        auto* element = dynamic_cast<TBasicVisualPageFileElement*>(elements.GetItem(i));
        if (!element) continue;
        SplitPageElement(*element);
        WriteLog("Finish Split Page[" + std::to_string(p) + "].Elem" + std::to_string(i + 1) + "/" +
                 std::to_string(elements.Count()));
      }
      if (page.pos_mobilefile2 != 0) {
        auto target = ConfinedTarget(F, page.mobilefile2, "page mobile image");
        if (target && ExtractNamedPlain(page.pos_mobilefile2, page.size_mobilefile2, *target, "page mobile image")) {
          page.mobilefile2 = *target;
          MakePageImages(page, p);
        } else if (target) {
          page.mobilefile2.clear();
          page.pos_mobilefile2 = page.size_mobilefile2 = 0;
        }
      }
      SendProgress((p + 1) * 90 / n + 10);
      if (Cancelled) break;
    }
  } catch (const std::exception& error) {
    WriteLog(std::string("[ProSaver.SplitPages]: Error:") + error.what());
    throw;
  }
}

void TProjectOpener::MakePageImages(TMPage& page, int p) {
  // The images derived here can be made again from the page's mobile image; one that fails (a
  // damaged picture, a page size of 0) is logged and the load goes on.
  auto guarded = [&](const char* what, const auto& make) {
    try {
      make();
    } catch (const std::exception& error) {
      WriteLog("Page[" + std::to_string(p) + "]: the " + what + " could not be made from \"" +
               platform::ToSlashes(page.mobilefile2) + "\": " + error.what());
    }
  };
  const std::string Q = ContainerPageNumber(p + 1);
  page.mobilefile1 = GetWorkMobilePath(true) + "page" + Q + "_i1" + platform::ExtractFileExt(page.mobilefile1);
  guarded("mobile image", [&] { ResizeImage(page.mobilefile2, page.mobilefile1, 800, 800, 0); });
  page.photoviewthumb = GetWorkPagesPath(true) + "thumb_" + Q + platform::ExtractFileExt(page.photoviewthumb);
  guarded("photo view thumbnail", [&] { ResizeImage(page.mobilefile2, page.photoviewthumb, 200, 200, 0); });
  page.pagethumb = GetWorkThumbnailsPath(true) + "thumb_" + std::to_string(p) + ".png";

  guarded("page thumbnail", [&] {
    // The size of element 0's source, measured afresh for every page.
    int w = 0, h = 0;
    TBasicVisualPageElements& elements = page.elem();
    TBasicVisualPageElement* first = elements.Count() > 0 ? elements.GetItem(0) : nullptr;
    if (auto* file = dynamic_cast<TBasicVisualPageFileElement*>(first)) {
      const std::string src = file->Getsrc();
      if (platform::FileExists(ToNativePath(src))) {
        if (platform::AsciiLowerCase(platform::ExtractFileExt(src)) == ".swf") {
          GetSWFSize(src, w, h);
        } else if (IsImageFile(src, false)) {
          platform::ImageSize size = GetImageSize(src);
          w = size.width;
          h = size.height;
        }
      }
    }
    const double ts = Book->thumbscale;
    const int canvasW = RoundProduct(Book->pagewidth, ts);
    const int canvasH = RoundProduct(Book->pageheight, ts);
    if (w >= 1 && h >= 1) {
      const int x = RoundProduct(first->left, ts);
      const int y = RoundProduct(first->top, ts);
      int width = RoundProduct(first->width, ts);
      int height = RoundProduct(first->height, ts);
      if (PlayerExtras) {
        // The player keeps the source's proportions inside the scaled page.
        TLTWHRect fitted = FitRect(RoundProduct(w, ts), RoundProduct(h, ts), canvasW, canvasH);
        width = fitted.Width;
        height = fitted.Height;
      }
      PlaceImageOnCanvas(page.mobilefile2, page.pagethumb, x, y, width, height, canvasW, canvasH, 0);
    } else {
      StretchImage(page.mobilefile2, page.pagethumb, canvasW, canvasH, 0);
    }
  });
}

void TProjectOpener::SplitPlayerExtras() {
  struct Extra {
    uint32_t pos, size;
    std::string target;
    const char* what;
  };
  const Extra extras[] = {
      {Project->pos_bookinfo_, Project->size_bookinfo_, GetWorkFrameworkSWF(true), "framework.swf"},
      {Project->pos_mag_, Project->size_mag_, GetWorkMagSWF(true), "mag.swf"},
      {Project->pos_toolbar_, Project->size_toolbar_, GetWorkToolbarPath(true) + "toolbar.swf", "toolbar.swf"},
      {Project->pos_input_, Project->size_input_, GetWorkInputPNG(true), "input.png"},
      {Project->pos_vs_, Project->size_vs_, GetWorkPlayerSkinPath(true) + "videoskin.swf", "videoskin.swf"},
      {Project->pos_thumbswf_, Project->size_thumbswf_, GetWorkThumbSWFPath(true) + "thumb.swf", "thumb.swf"},
  };
  for (const Extra& extra : extras)
    if (extra.pos != 0 && extra.size != 0) ExtractPlain(extra.pos, extra.size, extra.target, extra.what);
  // The published book XML in mag.swf carries no links; the reader takes them from this file.
  WriteBookLinksFile(GetBookFilesFolder(GetWorkFolder(true)), *Book);
}
