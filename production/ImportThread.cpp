#include "production/ImportThread.h"

#include "production/BookPageSize.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "model/AppMessages.h"
#include "model/GDIUtils.h"
#include "model/MBook.h"
#include "model/MPageElements.h"
#include "model/NymLog.h"
#include "model/NymUtils.h"
#include "model/QBProjects.h"
#include "model/SWFStreamReader.h"
#include "model/VideoUtils.h"
#include "model/uPathGetter.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/ui_services.h"
#include "production/TocFile.h"
#include "production/VideoConversion.h"

namespace {

std::filesystem::path Native(const std::string& path) { return platform::ToNativePath(path); }

std::string LowerExt(const std::string& path) { return platform::AsciiLowerCase(platform::ExtractFileExt(path)); }

std::string NameWithoutExt(const std::string& path) {
  const std::string name = platform::ExtractFileName(path);
  const std::string ext = platform::ExtractFileExt(name);
  return name.substr(0, name.size() - ext.size());
}

std::string Padded(int value) {
  std::string text = std::to_string(value);
  if (text.size() < 4) text.insert(0, 4 - text.size(), '0');
  return text;
}

// The first name make(k), k = first, first + 1, ..., that no file has yet: an index-based name of an
// imported page must never overwrite a file of a page already in the book (a loaded project numbers
// its files differently, and deleted pages leave gaps).
std::string FreeName(int first, const std::function<std::string(int)>& make) {
  for (int k = first; k < first + 100000; ++k) {
    const std::string name = make(k);
    if (!std::filesystem::exists(Native(name))) return name;
  }
  throw platform::IOError("No free file name for " + make(first));
}

int RoundScaled(int value, double scale) { return static_cast<int>(platform::Round(value * scale)); }

// The largest side of the blank picture that stands in for a movie's frame.
constexpr int kMaxBlankStageSide = 2000;

}  // namespace

std::function<std::unique_ptr<ISWFImageRenderer>()> CreateSWFImageRenderer = [] {
  return std::unique_ptr<ISWFImageRenderer>();
};

std::string ImportErrorText(const std::string& FileName, const std::string& Reason) {
  return "Failed to import file: " + FileName + "\n" + Reason;
}

TImportThread::TImportThread(platform::MessageTarget ProgressWnd, platform::MessageTarget MainWnd,
                             const std::vector<std::string>& Files, TQBProject& Project, TMBook& Book)
    : ProgressWnd(std::move(ProgressWnd)), MainWnd(std::move(MainWnd)), Files(Files), Project(Project), Book(Book) {}

TImportThread::~TImportThread() { Stop(); }

void TImportThread::Execute() {
  ProcessFiles();
  platform::Send(ProgressWnd, WM_IMPORT_FILES_DONE, 0, 0);
}

void TImportThread::ProcessFiles() {
  const int count = static_cast<int>(Files.size());
  for (int i = 0; i < count; ++i) {
    if (Terminated()) return;
    TMChapters& chapters = Book.Chapters();
    if (chapters.Count() == 0) chapters.Add();
    const int before = static_cast<TMChapter*>(chapters.GetItem(0))->Pages().Count();
    try {
      ImportFile(Files[i], before);
    } catch (const std::exception& e) {
      error_ = e.what();
      if (AppLog) AppLog->LogError("[ImportFile]: " + platform::ToSlashes(Files[i]) + ": " + error_);
      platform::Ui().ShowMessage(ImportErrorText(platform::ToSlashes(Files[i]), error_), "Import",
                                 platform::MessageButtons::Ok, platform::MessageIcon::Error);
      return;
    }
    ++imported_;
    if (Terminated()) return;
    platform::Send(ProgressWnd, WM_IMPORT_FILE_PROGRESS, i, count);
  }
}

void TImportThread::ImportFile(const std::string& FileName, int n) {
  WriteLog("Import Other File:" + platform::ToSlashes(FileName));

  // Everything this file adds is undone when a step fails, so the book stays as it was before it.
  std::vector<std::string> written;
  TMPages& pages = static_cast<TMChapter*>(Book.Chapters().GetItem(0))->Pages();
  const int pageCountBefore = pages.Count();
  const int projectW = Project.pagewidth, projectH = Project.pageheight;
  const int bookW = Book.pagewidth, bookH = Book.pageheight;
  try {
    // The working copy.
    std::string ext = platform::ExtractFileExt(FileName);
    if (LowerExt(FileName) == ".bmp") ext = ".jpg";
    std::string K = GetWorkPagesPath(true) + NameWithoutExt(FileName) + "_" + NewGUIDString() + ext;
    platform::ForceDirectories(Native(GetWorkPagesPath(true)));
    if (IsImageFile(FileName, false) && LowerExt(FileName) != ".gif") {
      written.push_back(K);
      NormalizeImage(FileName, K);
    } else {
      written.push_back(K);
      if (!platform::CopyFileTo(Native(FileName), Native(K), true)) {
        WriteLog("[AddPage] Failed to copy file:" + platform::ToSlashes(FileName));
        throw platform::IOError("The file could not be copied to " + K);
      }
    }

    // The reader plays videos in a browser, which has no decoder for some of the Flash kinds.
    if (IsVideoFile(K) && !BrowserPlaysVideo(K)) {
      const std::string mp4 = platform::ChangeFileExt(K, ".mp4");
      written.push_back(mp4);
      ConvertVideoToMp4(K, mp4);
      platform::DeleteFileAt(Native(K));
      WriteLog("Import Other File: converted to MP4:" + platform::ToSlashes(mp4));
      K = mp4;
    }

    // The element and the page image.
    std::unique_ptr<TBasicVisualPageFileElement> element;
    std::string T, print;
    int w = 0, h = 0;
    TMPage* page = nullptr;
    auto newPage = [&] {
      page = pages.Add();
      return &page->elem();
    };
    if (IsSWFFile(K)) {
      int sw = 0, sh = 0;
      if (!GetSWFSize(K, sw, sh)) throw platform::IOError("Not a readable SWF movie");
      w = sw, h = sh;
      print = K;
      T = platform::ChangeFileExt(K, ".jpg");
      written.push_back(T);
      RenderSWFFrame(K, T, 10);
      element = std::make_unique<TMImg>(newPage());
    } else if (IsVideoFile(K)) {
      const auto size = GetVideoSize(K);
      w = size.width, h = size.height;
      T = platform::ChangeFileExt(K, ".jpg");
      written.push_back(T);
      // Any video kind the decoder reads gives its frame (.mov and .avi as well as the Flash kinds).
      if (!SaveAnyVideoFrame(FileName, T, 5)) throw platform::IOError("No frame could be read from the video");
      print = T;
      auto video = std::make_unique<TMVid>(newPage());
      video->preview = T;
      element = std::move(video);
    } else {
      const auto size = GetImageSize(K);
      w = size.width, h = size.height;
      print = K;
      T = K;
      element = std::make_unique<TMImg>(newPage());
    }
    if (w <= 0 || h <= 0) throw platform::IOError("The file has no usable size");
    const std::string title = NameWithoutExt(FileName);

    TBasicVisualPageFileElement* el = element.get();
    TBasicVisualPageElements& elems = page->elem();
    elems.Insert(elems.Count(), std::move(element));
    page->print = print;

    if (n == 0) {
      DeriveBookPageSize(Book, Project);
      PreparePageEditorSwf(Project);
      el->priority = 1;
    } else {
      el->priority = n + 20;
    }

    FitElementToPage(*el, K, w, h, Project);

    const std::string extT = platform::ExtractFileExt(T);
    page->pagethumb =
        FreeName(n, [](int k) { return GetWorkThumbnailsPath(true) + "thumb_" + std::to_string(k) + ".png"; });
    page->mobilefile2 =
        FreeName(n + 1, [&](int k) { return GetWorkMobilePath(true) + "page" + Padded(k) + "_i2" + extT; });
    page->mobilefile1 =
        FreeName(n + 1, [&](int k) { return GetWorkMobilePath(true) + "page" + Padded(k) + "_i1" + extT; });
    page->photoviewthumb = FreeName(n, [&](int k) { return GetWorkPagesPath(true) + "thumb_" + Padded(k) + extT; });

    const TQBSettings& settings = Project.settings();
    if (settings.genmobile) {
      platform::ForceDirectories(Native(GetWorkMobilePath(true)));
      written.push_back(page->mobilefile2);
      ResizeImage(T, page->mobilefile2, 1600, 1600, 0);
      written.push_back(page->mobilefile1);
      ResizeImage(T, page->mobilefile1, 800, 800, 0);
    }
    if (settings.genthumbnail) {
      platform::ForceDirectories(Native(GetWorkThumbnailsPath(true)));
      const double ts = Book.thumbscale;
      written.push_back(page->pagethumb);
      PlaceImageOnCanvas(T, page->pagethumb, RoundScaled(el->left, ts), RoundScaled(el->top, ts),
                         RoundScaled(el->width, ts), RoundScaled(el->height, ts), RoundScaled(Project.pagewidth, ts),
                         RoundScaled(Project.pageheight, ts), 0);
    }
    written.push_back(page->photoviewthumb);
    ResizeImage(T, page->photoviewthumb, 200, 200, 0);

    // The table of contents last: nothing after it can fail, so a file either becomes a whole page
    // with its entry or leaves no trace.
    AddTocItem(title, n + 1);
    platform::Send(MainWnd, WM_PAGE_IMPORTED, reinterpret_cast<intptr_t>(T.c_str()),
                   reinterpret_cast<intptr_t>(title.c_str()));
  } catch (...) {
    while (pages.Count() > pageCountBefore) pages.Delete(pages.Count() - 1);
    Project.pagewidth = projectW, Project.pageheight = projectH;
    Book.pagewidth = bookW, Book.pageheight = bookH;
    for (const std::string& file : written) platform::DeleteFileAt(Native(file));
    throw;
  }
}

void TImportThread::NormalizeImage(const std::string& Source, const std::string& Target) {
  const auto size = GetImageSize(Source);
  int w = size.width, h = size.height;
  if (w <= 0 || h <= 0) throw platform::IOError("The image has no pixels: " + Source);
  if (w > 2000 || h > 2000) {
    const auto fitted = FitSize(w, h, 2000, 2000);
    w = fitted.width, h = fitted.height;
  } else if (w < 800 && h < 800) {
    const auto fitted = FitSize(w, h, 800, 800);
    w = fitted.width, h = fitted.height;
  }
  ResizeImage(Source, Target, w, h, 0);
}

void TImportThread::RenderSWFFrame(const std::string& SwfFile, const std::string& ImageFile, int Frame) {
  int w = 0, h = 0;
  GetSWFSize(SwfFile, w, h);
  try {
    std::unique_ptr<ISWFImageRenderer> renderer = CreateSWFImageRenderer ? CreateSWFImageRenderer() : nullptr;
    if (!renderer) throw platform::IOError("no SWF image renderer");
    renderer->Render(SwfFile, ImageFile, w, h);
    if (!platform::FileExists(Native(ImageFile))) throw platform::IOError("the renderer wrote no image");
    return;
  } catch (const std::exception&) {
    WriteLog("Failed to register s2i module.");
  }
  // The hidden movie window draws frame Frame of the movie (counted from 1, the last frame of a shorter
  // movie) through Ruffle.
  if (HideForm && w > 0 && h > 0) {
    HideForm->LoadMovie("None.swf");
    HideForm->LoadMovie(SwfFile);
    if (HideForm->CaptureFrame(ImageFile, Frame) && platform::FileExists(Native(ImageFile))) return;
  }
  // Where it cannot, the page gets a plain blank picture of the movie's stage size (a huge stage
  // fitted into the largest page picture the import makes).
  WriteLog("[ImportFile]: the movie's frame could not be drawn, its page gets a blank picture: " +
           platform::ToSlashes(SwfFile));
  if (w <= 0 || h <= 0) throw platform::IOError("The SWF movie has no stage size: " + SwfFile);
  if (w > kMaxBlankStageSide || h > kMaxBlankStageSide) {
    const auto fitted = FitSize(w, h, kMaxBlankStageSide, kMaxBlankStageSide);
    w = std::max(1, fitted.width), h = std::max(1, fitted.height);
  }
  platform::Bitmap stage(w, h, platform::PixelFormat::Bgr24);
  stage.Fill(platform::MakeArgb(255, 255, 255, 255));
  SaveGPImage(stage, ImageFile);
}

void TImportThread::AddTocItem(const std::string& Title, int Page) {
  const std::filesystem::path file = WorkTocFile();
  platform::ForceDirectories(file.parent_path());
  AppendTocEntries(file, {TTocEntry{Page, Title, {}}});
}
