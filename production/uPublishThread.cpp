#include "production/uPublishThread.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "model/AppMessages.h"
#include "model/BookDataScript.h"
#include "model/BookLinksFile.h"
#include "model/FormatLangText.h"
#include "model/GDIUtils.h"
#include "model/LibraryFiles.h"
#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/NymUtils.h"
#include "model/ProjectSaver.h"
#include "model/QBProjects.h"
#include "model/SWFStreamReader.h"
#include "model/UILang.h"
#include "model/ZipRoutines.h"
#include "model/uPathGetter.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/text.h"
#include "platform/ui_services.h"
#include "production/PublishedDataFiles.h"
#include "production/SearchWords.h"

namespace fs = std::filesystem;
using platform::ToNativePath;

namespace {

constexpr const char* kPlayerName = "TurnleafPlayer";

// The installed web reader, res\viewer\ beside res\other\.
std::string InstalledViewerFolder() {
  const std::string other = GetResOtherPath(true);
  return other.substr(0, other.size() - std::string("other\\").size()) + "viewer\\";
}

// Ruffle, the Flash player the reader plays movies with, beside it as res\ruffle\.
std::string InstalledRuffleFolder() {
  const std::string other = GetResOtherPath(true);
  return other.substr(0, other.size() - std::string("other\\").size()) + "ruffle\\";
}

// True when a published page shows a Flash movie.
bool BookHoldsFlash(const TMBook& book) {
  if (book.Chapters().Count() == 0) return false;
  const TMPages& pages = book.Chapters().GetItem(0)->Pages();
  for (int i = 0; i < pages.Count(); ++i) {
    const TBasicVisualPageElements& elements = pages.GetItem(i)->elem();
    for (int j = 0; j < elements.Count(); ++j) {
      const auto* file = dynamic_cast<const TBasicVisualPageFileElement*>(elements.GetItem(j));
      if (file && platform::AsciiLowerCase(platform::ExtractFileExt(file->Getsrc())) == ".swf") return true;
    }
  }
  return false;
}

// A file named by the working book or the settings: absolute names as they stand, others relative
// to the working book's files folder.
std::string WorkSource(const std::string& name) {
  return platform::PathHasDrive(name) ? name : GetWorkFilesPath(true) + name;
}

bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec) && !ec;
}

// The copy every step makes: only when the source exists, never onto itself; a failure (such as a
// missing target folder) is ignored, as the steps do not report single files.
bool CopyIfExists(const std::string& source, const std::string& target, bool overwrite = true) {
  if (source.empty()) return false;
  const fs::path from = ToNativePath(source), to = ToNativePath(target);
  if (!platform::FileExists(from)) return false;
  if (SameFile(from, to)) return true;
  return platform::CopyFileTo(from, to, overwrite);
}

// P4 and Q4: an index with at least four digits.
std::string Pad4(int value) { return ContainerPageNumber(value); }

// Re-encodes an image into the target, shrunk into MaxW x MaxH when larger (a box side of 0 or less
// sets no limit there).
void FitImageFile(const std::string& source, const std::string& target, int MaxW, int MaxH) {
  platform::ImageSize size = GetImageSize(source);
  int w = size.width, h = size.height;
  if ((MaxW > 0 && w > MaxW) || (MaxH > 0 && h > MaxH)) {
    const TLTWHRect fitted = FitRect(w, h, MaxW > 0 ? MaxW : w, MaxH > 0 ? MaxH : h);
    w = fitted.Width;
    h = fitted.Height;
  }
  StretchImage(source, target, w, h, 0);
}

// A file name part that can be joined to a folder: not empty, not "." or "..".
bool UsableFileName(const std::string& name) { return !name.empty() && name != "." && name != ".."; }

}  // namespace

int PublishStepTotal(uint8_t Mode, int PageCount) {
  if (Mode == pmZIP) return 14;
  if (Mode == pmEXE) return PageCount + 22;
  return 13;
}

bool IsValidOutputName(const std::string& Name) {
  if (Name.empty() || Name == "." || Name == "..") return false;
  for (unsigned char c : Name)
    if (platform::IsPathSeparator(static_cast<char>(c)) || c < 0x20 || c == 0x7F) return false;
  return true;
}

std::string PublishPlayerFile() {
  for (const fs::path& folder : {platform::ProgramFolder(), platform::ExecutableFolder()}) {
    const fs::path player = folder / kPlayerName;
    if (platform::FileExists(player)) return platform::FromNativePath(player);
  }
  return {};
}

TPublishThread::TPublishThread(platform::MessageTarget window, const TQBProject& Project, const TMBook& Book,
                               std::string folder, std::string name, uint8_t mode)
    : Window(std::move(window)),
      Folder(std::move(folder)),
      Name(std::move(name)),
      Mode(mode),
      project(std::make_unique<TQBProject>()),
      book(std::make_unique<TMBook>()) {
  project->Assign(Project);
  Book.CopyTo(*book);
}

TPublishThread::~TPublishThread() { Stop(); }

bool TPublishThread::Published() const {
  std::lock_guard<std::mutex> guard(lock_);
  return outcome_ == TOutcome::Finished;
}

bool TPublishThread::Cancelled() const {
  std::lock_guard<std::mutex> guard(lock_);
  return outcome_ == TOutcome::Cancelled;
}

std::string TPublishThread::ErrorText() const {
  std::lock_guard<std::mutex> guard(lock_);
  return error_;
}

std::string TPublishThread::OutputFolder() const {
  return platform::IncludeTrailingSeparator(Folder, '\\') + Name + "\\";
}

void TPublishThread::Execute() {
  std::string error;
  try {
    PublishRun();
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "unknown error";
  }
  if (!Staging.empty()) {
    platform::DeleteTree(Staging);
    Staging.clear();
  }
  int message = 0;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!error.empty() || outcome_ == TOutcome::Running) {
      outcome_ = TOutcome::Failed;
      error_ = error.empty() ? "the run ended early" : error;
      message = CM_PUBLISH_FAILED;
    }
  }
  if (message) {
    WriteLog("[PublishRun]: Error: " + error);
    platform::Post(Window, message, 0, 0);
  }
}

bool TPublishThread::AskAboutOutputFolder(const std::string& out) {
  if (IsFolderEmpty(out)) return true;
  std::string pattern = GetLangConstant("LANG_PUBLISH_EXIST");
  if (pattern.empty()) pattern = "The output folder \"%s\" is not empty. Delete its contents first?";
  std::string caption = GetLangConstant("LANG_INFO");
  if (caption.empty()) caption = "Information";
  const std::string shown = ToNativePath(out).string();
  const int answer = platform::Ui().ShowMessage(FormatLangText(pattern, shown), caption,
                                                platform::MessageButtons::YesNoCancel, platform::MessageIcon::Question);
  if (answer == platform::kIdYes) {
    if (!DeleteFolder(out)) throw platform::IOError("The output folder \"" + shown + "\" could not be emptied");
  } else if (answer != platform::kIdNo) {
    return false;
  }
  return true;
}

void TPublishThread::Step(int Number, const char* LogText) {
  WriteLog(LogText);
  platform::Post(Window, CM_PUBLISH_PROGRESS, Number, total);
}

void TPublishThread::PublishRun() {
  const std::string out = OutputFolder();
  WriteLog("Output:" + platform::ToSlashes(out));
  // The name decides what a "Yes" below deletes: it must name one folder inside the chosen one.
  if (!IsValidOutputName(Name))
    throw platform::IOError("The output name \"" + Name + "\" is not a plain folder name; nothing was published");
  if (Folder.empty() || !platform::PathHasDrive(Folder))
    throw platform::IOError("The output folder \"" + Folder + "\" is not a full path; nothing was published");
  if (Mode > pmAPP) throw platform::IOError("Unknown output mode " + std::to_string(Mode));

  if (!AskAboutOutputFolder(out)) {
    WriteLog("Cancel to clear output folder.");
    {
      std::lock_guard<std::mutex> guard(lock_);
      outcome_ = TOutcome::Cancelled;
    }
    platform::Post(Window, CM_PUBLISH_CANCEL, 0, 0);
    return;
  }

  const int pages = book->Chapters().Count() > 0 ? book->Chapters().GetItem(0)->Pages().Count() : 0;
  total = PublishStepTotal(Mode, pages);
  if (!platform::ForceDirectories(ToNativePath(out)))
    throw platform::IOError("The output folder \"" + ToNativePath(out).string() + "\" could not be created");

  O = out;
  if (Mode == pmAPP) {
    const std::string bundle = out + Name + ".app\\";
    platform::ForceDirectories(ToNativePath(bundle));
    CopyFolderOverwrite(GetResAppBundlePath(true), bundle);
    O = bundle + "Contents\\Resources\\";
    F = O;
    platform::ForceDirectories(ToNativePath(O));
  } else if (Mode == pmEXE) {
    // The EXE is made in a folder of this run's own: the working book is only read, so page files
    // named alike in the working book can never be copied onto each other or onto themselves.
    const fs::path work = ToNativePath(GetWorkFolder(true));
    platform::ForceDirectories(work);
    const fs::path staging = platform::MakeUniqueFolder(work, "publish-");
    Staging = staging.string();
    O = platform::FromNativePath(staging) + "\\";
    F = O + "files\\";
    project->SaveToFile(ToNativePath(O + "exe_p.res"));
    book->SaveToFile(ToNativePath(O + "exe_m.res"));
    // The working folder the steps stand in for has the book's folders already.
    CreatePublishFolders();
  } else {
    F = O + "files\\";
  }

  if (Mode != pmEXE) {
    Step(1, "CreatePublishFolders");
    CreatePublishFolders();
  }
  Step(2, "CreatePublishMagXML");
  CreateMagXML(false);
  if (project->settings().genmobile) CopyMobileTemplate();
  Step(3, "CopyPublishPreloader");
  CopyPublishPreloader();
  Step(4, "CopyPublishTurnleaf");
  CopyPublishTurnleaf();
  CopyPublishIndexHTML();
  if (Mode != pmEXE) {
    Step(5, "CopyPublishHTMLFiles");
    CopyPublishHTMLFiles();
  }
  Step(6, "CopyPublishPages");
  CopyPublishPages();
  Step(7, "CopyPublishDownloads");
  CopyPublishDownloads();
  Step(8, "CopyPublishSounds");
  Step(9, "CopyPublishNavbar");
  CopyPublishNavbar();
  Step(10, "CopyPublishNavBtn");
  CopyPublishNavBtn();
  Step(11, "CopyPublishOtherFiles");
  CopyPublishOtherFiles();
  Step(12, "CopyLanguageFiles");
  CopyLanguageFiles();
  Step(13, "CreatePublishMagXML");
  CreateMagXML(true);

  if (Mode == pmZIP) {
    WriteLog("ZipPublishFiles");
    ZipPublishFiles();
    platform::Post(Window, CM_PUBLISH_PROGRESS, total, total);
  } else if (Mode == pmEXE) {
    WriteLog("EXEPublishFiles");
    EXEPublishFiles();
    platform::Post(Window, CM_PUBLISH_PROGRESS, total, total);
  }

  WriteLog("CM_PUBLISH_FINISH");
  {
    std::lock_guard<std::mutex> guard(lock_);
    outcome_ = TOutcome::Finished;
  }
  platform::Post(Window, CM_PUBLISH_FINISH, 0, 0);
}

void TPublishThread::CreatePublishFolders() {
  const auto make = [](const std::string& folder) { platform::ForceDirectories(ToNativePath(folder)); };
  if (Mode != pmAPP) {
    make(O + "files\\");
    make(F + "js\\");
  }
  make(F + "res\\");
  for (const char* sub : {"downloads", "navbar", "navbtn", "other", "pages"}) make(F + "res\\" + sub + "\\");
  if (project->settings().genthumbnail) make(F + "res\\thumbnails\\");
  if (project->settings().genmobile) make(F + "res\\mobile\\");
  make(F + "res\\sounds\\");
  make(F + "res\\languages\\");
}

void TPublishThread::CreateMagXML(bool Final) {
  // The last run writes what the output keeps; a failure there leaves a viewer without its book.
  if (!CreatePublishMagXML(F, *book, *project) && Final)
    throw platform::IOError("The book could not be written into \"" + F + "res\\other\\mag.swf\"");
  // The published book XML carries no links; the reader takes them from their own file.
  if (Final && !WriteBookLinksFile(F, *book))
    throw platform::IOError("The book's links could not be written into \"" + F + "res\\other\\links.json\"");
  // The reader's search marks words by their boxes, read from the page PDFs while the book still
  // names them in the working folder (the page step renames them).
  if (!Final) WriteSearchWords(F, *book);
  // The reader opened from disk gets the book's texts only through this script.
  if (Final && !WriteBookDataScript(F))
    throw platform::IOError("The book's data could not be written into \"" + F + "res\\other\\bookdata.js\"");
}

void TPublishThread::CopyMobileTemplate() {
  const std::string source = GetResMobileTemplatePath(true);
  if (platform::DirectoryExists(ToNativePath(source))) CopyFolderOverwrite(source, F + "mobile\\");
  FillMobileIndexTitle(F, *project);
}

void TPublishThread::CopyPublishPreloader() {
  const std::string source = GetWorkBookSWF(true);
  const std::string target = Mode == pmAPP ? O + "movie.swf" : O + "files\\book.swf";
  if (!platform::FileExists(ToNativePath(source))) return;
  SetSWFSize(source, target, project->swfwd, project->swfht);
}

void TPublishThread::CopyPublishTurnleaf() {
  CopyIfExists(GetWorkFrameworkSWF(true), Mode == pmAPP ? O + "framework.swf" : O + "files\\framework.swf");
  // The web reader that index.html and the mobile page load.
  const std::string viewer = InstalledViewerFolder();
  if (platform::DirectoryExists(ToNativePath(viewer))) CopyFolderOverwrite(viewer, F + "viewer\\");
  // The Flash player the reader plays movies with; only a book that holds a movie carries it.
  const std::string ruffle = InstalledRuffleFolder();
  if (BookHoldsFlash(*book) && platform::DirectoryExists(ToNativePath(ruffle)))
    CopyFolderOverwrite(ruffle, F + "ruffle\\");
}

void TPublishThread::CopyPublishIndexHTML() {
  const std::string target = O + "index.html";
  if (Mode == pmAPP) {
    // The bundle holds no program of its own: its reader is this page, opened from the bundle's
    // resources in a browser, where the book files lie beside it.
    const fs::path source = ToNativePath(GetWorkIndexHTML(true));
    if (platform::FileExists(source))
      platform::WriteFileBytes(ToNativePath(target), BundleIndexText(platform::ReadFileBytes(source)));
  } else {
    CopyIfExists(GetWorkIndexHTML(true), target);
  }
  if (!FillIndexPlaceholders(target, target, *project))
    throw platform::IOError("The page \"index.html\" exists neither in the working folder nor in the output");
}

void TPublishThread::CopyPublishHTMLFiles() {
  CopyIfExists(GetWorkExpressInstallSWF(true), F + "js\\expressInstall.swf");
  CopyIfExists(GetWorkSwfAddressJS(true), F + "js\\swfaddress.js");
  CopyIfExists(GetWorkSwfObjectJS(true), F + "js\\swfobject.js");
}

void TPublishThread::CopyPublishPages() {
  if (book->Chapters().Count() == 0) return;
  TMPages& pages = book->Chapters().GetItem(0)->Pages();
  const TQBButtons& buttons = project->navbtn();
  const std::string workFolder = GetWorkFolder(true);
  for (int i = 0; i < pages.Count(); ++i) {
    TMPage& page = *pages.GetItem(i);
    const std::string P4 = Pad4(i), Q4 = Pad4(i + 1);

    const std::string thumb = "res\\thumbnails\\thumb_" + std::to_string(i) + ".png";
    CopyIfExists(WorkSource(page.pagethumb), F + thumb);
    page.pagethumb = thumb;

    const std::string mobile1 = "res\\mobile\\page" + Q4 + "_i1" + platform::ExtractFileExt(page.mobilefile1);
    CopyIfExists(WorkSource(page.mobilefile1), F + mobile1);
    page.mobilefile1 = mobile1;
    const std::string mobile2 = "res\\mobile\\page" + Q4 + "_i2" + platform::ExtractFileExt(page.mobilefile2);
    CopyIfExists(WorkSource(page.mobilefile2), F + mobile2);
    page.mobilefile2 = mobile2;

    // The photo view's thumbnail travels like the other page pictures, so the published book carries
    // no path of the author's working folder.
    if (!page.photoviewthumb.empty()) {
      const std::string photo = "res\\pages\\thumb_" + P4 + platform::ExtractFileExt(page.photoviewthumb);
      CopyIfExists(WorkSource(page.photoviewthumb), F + photo);
      page.photoviewthumb = photo;
    }

    TBasicVisualPageElements& elements = page.elem();
    for (int j = 0; j < elements.Count(); ++j) CopyPublishElement(*elements.GetItem(j), P4, j);

    page.print = buttons.print ? "res\\pages\\page_" + P4 + platform::ExtractFileExt(page.print) : std::string();

    page.searchtxt = ToWebPath(RemoveLeadingText(page.searchtxt, workFolder));

    if (!buttons.download) {
      page.download.clear();
    } else if (!IsURL(page.download)) {
      const std::string name = platform::ExtractFileName(page.download);
      const std::string source = GetWorkDownloadsPath(true) + name;
      if (UsableFileName(name) && platform::FileExists(ToNativePath(source))) {
        const std::string target = "res\\downloads\\download_" + P4 + platform::ExtractFileExt(name);
        CopyIfExists(source, F + target, false);
        page.download = target;
      } else {
        WriteLog("Page.download donot exist:" + platform::ToSlashes(source));
      }
    }
  }
}

void TPublishThread::CopyPublishElement(TBasicVisualPageElement& Element, const std::string& P4, int j) {
  auto* file = dynamic_cast<TBasicVisualPageFileElement*>(&Element);
  if (!file || IsURL(file->Getsrc())) return;
  const std::string old = file->Getsrc();
  const std::string target = "res\\pages\\page_" + P4 + (j == 0 ? std::string() : "_elem_" + std::to_string(j)) +
                             platform::ExtractFileExt(old);
  file->Setsrc(ToWebPath(target));
  CopyIfExists(WorkSource(old), F + target);
  if (auto* video = dynamic_cast<TMVid*>(file); video && !video->preview.empty()) {
    const std::string preview =
        "res\\pages\\preview_" + P4 + "_elem_" + std::to_string(j) + platform::ExtractFileExt(video->preview);
    CopyIfExists(WorkSource(video->preview), F + preview);
    video->preview = ToWebPath(preview);
  }
}

void TPublishThread::CopyPublishDownloads() {
  if (!project->navbtn().download || book->download.empty() || IsURL(book->download)) return;
  // The value comes from the project file: only its file name is used, so the copy stays in the
  // output's downloads folder whatever the value holds.
  const std::string name = platform::ExtractFileName(book->download);
  if (!UsableFileName(name)) {
    WriteLog("Book.download refused, it names no file: " + platform::ToSlashes(book->download));
    return;
  }
  CopyIfExists(GetWorkDownloadsPath(true) + name, F + "res\\downloads\\" + name);
  book->download = "res\\downloads\\" + name;
}

void TPublishThread::CopyPublishNavbar() {
  const TQBNavBar& bar = project->navbar();
  for (const std::string& value : {bar.topfile, bar.bottomfile}) {
    if (value.empty()) continue;
    if (!platform::IsConfinedRelativePath(value)) {
      WriteLog("Navigation bar file refused, its name leads outside the working book: " + platform::ToSlashes(value));
      continue;
    }
    const std::string name = platform::ExtractFileName(value);
    if (UsableFileName(name)) CopyIfExists(GetWorkNavBarPath(true) + value, F + "res\\navbar\\" + name);
  }
}

void TPublishThread::CopyPublishNavBtn() {
  const TQBButtons& b = project->navbtn();
  if (b.name.empty() || !platform::IsConfinedRelativePath(b.name)) return;
  const std::string ini = GetResNavBtnInfoIni(true, b.name);
  struct Group {
    bool on;
    std::vector<const char*> keys;
  };
  const Group groups[] = {
      {b.firstpage, {"firstpage", "lastpage"}},
      {b.previous, {"previous", "next"}},
      {b.play, {"play", "stop"}},
      {b.thumbnail, {"thumbnail"}},
      {b.fullscreen, {"fullscreen", "exitfullscreen"}},
      {b.music, {"music", "mute"}},
      {b.download, {"download"}},
      {b.print, {"print"}},
      {b.toc, {"toc"}},
      {b.zoomin, {"zoomin", "zoomout"}},
      {b.share, {"share"}},
      {b.search, {"search"}},
      {b.bookmarks, {"bookmarks"}},
  };
  for (const Group& group : groups) {
    if (!group.on) continue;
    for (const char* key : group.keys) {
      const std::string value = IniReadString(ini, "info", key, "");
      if (value.empty() || !platform::IsConfinedRelativePath(value)) continue;
      const std::string name = platform::ExtractFileName(value);
      if (UsableFileName(name)) CopyIfExists(GetWorkNavBtnPath(true) + value, F + "res\\navbtn\\" + name);
    }
  }
}

void TPublishThread::CopyPublishOtherFiles() {
  const std::string other = F + "res\\other\\";
  CopyIfExists(GetResOtherPath(true) + "videoskin.swf", other + "videoskin.swf");

  const TQBBackground& background = project->background();
  if (background.usefile && !background.filename.empty()) {
    const std::string source = WorkSource(background.filename);
    const std::string target = other + "background" + platform::ExtractFileExt(background.filename);
    const fs::path from = ToNativePath(source);
    if (platform::FileExists(from) && source != target && !SameFile(from, ToNativePath(target))) {
      if (IsImageFile(source, false))
        FitImageFile(source, target, 2048, 2048);
      else
        CopyIfExists(source, target);
    }
  }

  const TQBLogo& logo = project->logo();
  if (logo.usefile && !logo.filename.empty()) {
    const std::string source = WorkSource(logo.filename);
    const std::string target = other + "logo" + platform::ExtractFileExt(logo.filename);
    const fs::path from = ToNativePath(source);
    if (platform::FileExists(from) && !SameFile(from, ToNativePath(target))) {
      if (IsImageFile(source, false))
        FitImageFile(source, target, logo.width, logo.height);
      else
        CopyIfExists(source, target);
    }
  }

  if (project->navbtn().toc) CopyIfExists(GetWorkTocXML(true), other + "toc.xml");
  const std::string work = GetWorkToolbarPath(true);  // the working res\other\ folder
  for (const char* name : {"search.txt", "toolbar.swf", "mag.swf", "loading.swf", "input.png", kPreloaderPicture})
    CopyIfExists(work + name, other + name);
}

void TPublishThread::CopyLanguageFiles() {
  CopyFolder(GetWorkLanguagesPath(true), F + "res\\languages\\");
  CopyFolder(GetWorkFlagsPath(true), F + "res\\flags\\");
}

void TPublishThread::ZipPublishFiles() {
  const std::string out = OutputFolder();
  const std::string zip = out + Name + ".zip";
  if (!ZipFolder(1, nullptr, out, {}, zip))
    throw platform::IOError("The ZIP file \"" + ToNativePath(zip).string() + "\" could not be written");
  // RemoveZippedFiles: what the archive now holds goes from the folder.
  platform::DeleteFileAt(ToNativePath(out + "index.html"));
  if (!DeleteFolder(out + "files\\"))
    WriteLog("RemoveZippedFiles: \"files\" could not be removed from " + platform::ToSlashes(out));
}

void TPublishThread::EXEPublishFiles() {
  const std::string player = PublishPlayerFile();
  if (player.empty())
    throw platform::IOError(std::string("The player program \"") + kPlayerName +
                            "\" is missing from the program folder; no EXE was made");
  const std::string copy = O + kPlayerName;
  if (!platform::CopyFileTo(ToNativePath(player), ToNativePath(copy), true))
    throw platform::IOError("The player program could not be copied to \"" + ToNativePath(copy).string() + "\"");
  {
    TProjectSaver saver(Window);
    saver.SetTarget(copy);
    saver.LoadSources(O + "exe_p.res", O + "exe_m.res");
    saver.PublishFilesFolder = F;
    saver.MergeForPublish();
  }
  const fs::path target = ToNativePath(OutputFolder() + Name + ".exe");
  std::error_code ec;
  fs::rename(ToNativePath(copy), target, ec);
  if (ec && !platform::CopyFileTo(ToNativePath(copy), target, true)) {
    platform::DeleteFileAt(target);
    throw platform::IOError("The EXE \"" + target.string() + "\" could not be written");
  }
  fs::permissions(target,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                      fs::perms::others_exec,
                  fs::perm_options::replace, ec);
  if (ec) throw platform::IOError("The EXE \"" + target.string() + "\" could not be made executable");
}
