/*
 * Imports the selected pages of a PDF into the first chapter of the book. The document must be
 * opened before the run, which then takes the outline if wanted, the page texts, the SWF movies if
 * that format is chosen and the one-page PDFs, and adds the pages with pictures and links last. A
 * pipeline started before the text step makes the pictures ahead, and the last step takes them in
 * order. File names use a page's place in the selection, not its PDF number, so the steps find
 * each other's files. Results read from outside are guarded by one lock, the pipeline pointer by
 * another.
 */
#include "production/uImportPDFThread.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "model/AppMessages.h"
#include "model/GDIUtils.h"
#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/NymUtils.h"
#include "model/QBProjects.h"
#include "model/SWFStreamReader.h"
#include "model/uPathGetter.h"
#include "pdf/core/facade/TVellix.h"
#include "pdf/core/file/TPDFDocument.h"
#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/page/TPDFPageTree.h"
#include "pdf/render/interpreter/PageGeometry.h"
#include "platform/cpu_time.h"
#include "platform/files.h"
#include "platform/graphics/image_file.h"
#include "platform/graphics/jpeg_codec.h"
#include "platform/link_address.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/ui_services.h"
#include "production/BookPageSize.h"
#include "production/PageImages.h"
#include "production/PdfImportRoutines.h"
#include "production/PdfLinkGeometry.h"
#include "production/TocFile.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kImageDpi = 200;
constexpr int kMaxOutlineLevel = 3;
// Far more annotations than a real page carries; a hostile page cannot keep the import busy for long.
constexpr int kMaxPageAnnotations = 10000;

std::string Native(const std::string& path) { return platform::ToNativePath(path).string(); }

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// The list holds page numbers as decimal text; std::stoi throws on anything else, which ends a run
// as failed.
int PageAt(const std::vector<std::string>& list, size_t index) { return std::stoi(list[index]); }

// An empty file counts as no output, since a converter may create its file and then fail.
bool HasOutput(const std::string& nativeFile) {
  return platform::FileExists(nativeFile) && platform::FileSize(nativeFile) > 0;
}

// A length from a file as a whole number of points; NaN and absurd values cannot overflow the cast.
int32_t RoundLength(double value) {
  // Written as a negated range because comparisons with NaN are false, so NaN ends up here too.
  // The bound of 1e9 lies well within int32_t.
  if (!(value > -1e9 && value < 1e9)) return 0;
  return static_cast<int32_t>(platform::Round(value));
}

// The page area the page picture shows, in the PDF's own coordinates (the origin corner must be the
// lower left): the crop box within the media box; a page without a usable media box is a Letter page.
TPdfBox ShownPageBox(TVellix& facade) {
  const auto box = [&](int which) {
    return TPdfBox{facade.PageBoxValue(which, 0), facade.PageBoxValue(which, 5), facade.PageBoxValue(which, 4),
                   facade.PageBoxValue(which, 1)};
  };
  TPdfBox media = box(1);
  if (!(std::fabs(media.right - media.left) > 0 && std::fabs(media.top - media.bottom) > 0))
    media = {0, 0, facade.ActivePageWidth(), facade.ActivePageHeight()};
  return VisiblePageBox(media, box(2));
}

// Text taken from the PDF is cut short and its control characters become spaces, so that a line
// break in it cannot start a log line of its own.
std::string ForLog(const std::string& text) {
  std::string shown = text.substr(0, 200);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  return shown;
}

}  // namespace

TPDFImportThread::TPDFImportThread(platform::MessageTarget mainWnd, platform::MessageTarget dialogWnd,
                                   std::string suffix, TMBook& book, TQBProject& project)
    : Pdf2SwfPath(ConfiguredPdf2SwfPath()),
      PagesFolder(GetWorkPagesPath(true)),
      ThumbnailsFolder(GetWorkThumbnailsPath(true)),
      MobileFolder(GetWorkMobilePath(true)),
      DownloadsFolder(GetWorkDownloadsPath(true)),
      TocPath(GetWorkTocXML(true)),
      MainWnd(std::move(mainWnd)),
      DialogWnd(std::move(dialogWnd)),
      Suffix(std::move(suffix)),
      Book(book),
      Project(project),
      Facade(std::make_unique<TVellix>()) {
  // Page pictures, previews and thumbnails shrink scanned pages: they are drawn with filtered pictures,
  // not the nearest-neighbour fast mode, which leaves a scan illegible at low resolutions.
  Facade->gdiPlusSettings.flags[3] = true;
}

// Comes before the members are destroyed, because a run works on them to its end.
TPDFImportThread::~TPDFImportThread() { Stop(); }

std::vector<std::string> TPDFImportThread::PageList() const {
  std::lock_guard<std::mutex> guard(lock_);
  return pageList_;
}

std::string TPDFImportThread::ErrorText() const {
  std::lock_guard<std::mutex> guard(lock_);
  return error_;
}

TPDFImportStats TPDFImportThread::Stats() const {
  std::lock_guard<std::mutex> guard(lock_);
  return stats_;
}

// Format 0 makes SWF pages and 1 leaves them out; any other value is taken as 0.
void TPDFImportThread::SetFormat(int format) { format_ = format == 1 ? 1 : 0; }

void TPDFImportThread::SetPdf2SwfPath(const std::string& path) { pdf2swf_ = path; }

std::string TPDFImportThread::Base() const { return PdfBaseName(pdfPath_); }

std::string TPDFImportThread::NativePdfPath() const { return pdfPath_; }

std::vector<std::string> TPDFImportThread::PageListOfRange() const { return BuildPageList(PageRange, pageCount_); }

// May be called again after a cancel, as the steps and their caller both ask: the log line is
// written on the first call only, since result_ then already says Cancelled.
bool TPDFImportThread::Cancelled() {
  if (!Terminated()) return false;
  if (result_ != TPDFImportResult::Cancelled) WriteLog("Import cancelled.");
  result_ = TPDFImportResult::Cancelled;
  return true;
}

// ---- main thread ----

bool TPDFImportThread::OpenPdf(const std::string& path) {
  pdfPath_ = path;
  // The earlier document and its page count go before the new file is tried. After a failed open
  // opened_ stays null, which makes Execute report an error instead of importing the previous
  // file.
  if (opened_) {
    Facade->DropDocument(opened_);
    opened_ = nullptr;
  }
  pageCount_ = 0;
  password_.clear();
  std::string password;
  if (!AskPdfPassword(*Facade, path, password)) return false;
  Facade->SetLoadPassword(password);
  // Kept beside the facade's own copy, because pdf2swf and Ghostscript open the file themselves
  // and need it too.
  password_ = password;
  // A file the information reader accepts may still fail to load; importing the facade's blank
  // document in its place would give pages that do not belong to this file.
  if (Facade->OpenDocumentFile(path) != 1) {
    WriteLog("Cannot open the PDF file: " + platform::ToSlashes(path) + " (" + Facade->LastErrorText() + ")");
    platform::Ui().ShowMessage("The file cannot be opened as a PDF document:\n" + platform::ToSlashes(path),
                               "PDF Security", platform::MessageButtons::Ok, platform::MessageIcon::Error);
    password_.clear();
    return false;
  }
  if (!Facade->LoadWarning().empty())
    WriteLog("The PDF file is damaged and was repaired: " + platform::ToSlashes(path) + " (" + Facade->LoadWarning() +
             ")");
  opened_ = Facade->ActiveDocument();
  pageCount_ = Facade->CountPages();
  return true;
}

// Draws with the library first and turns to Ghostscript if that fails. Returns 1 when either
// succeeds, otherwise the library's result.
int32_t TPDFImportThread::RenderPreviewPage(const std::string& folder, int page, int dpi) {
  const std::string file = platform::IncludeTrailingSeparator(folder) + PageFileStem(Base(), page, Suffix) + ".jpg";
  const std::string native = Native(file);
  Facade->ActivatePage(page);
  const int32_t rendered = Facade->RasterizePageToFile(dpi, page, 1, native);
  if (rendered == 1) {
    if (!Facade->RenderNote().empty())
      WriteLog("The library drew the preview of page " + std::to_string(page) +
               " in part: " + ForLog(Facade->RenderNote()));
    return 1;
  }
  // A picture that decodes is kept even though the library reported a failure; Ghostscript then
  // still gets its try at the same file.
  if (!IsDecodableJpeg(native)) platform::DeleteFileAt(native);
  if (opened_ && RenderPageWithGhostscriptTo(NativePdfPath(), password_, page, dpi, native)) return 1;
  return rendered;
}

// ---- the run ----

void TPDFImportThread::Execute() {
  const auto started = Clock::now();
  result_ = TPDFImportResult::Running;
  WriteLog("Start import pdf...");
  SetPdf2SwfPath(Pdf2SwfPath);
  KeepPageBuffersForReuse();
  std::string failure;
  try {
    if (!opened_) throw std::runtime_error("No PDF document has been opened.");
    // Counted before a page is added, since ExpectedBookPage places the new pages after these.
    pagesBefore_ = Book.Chapters().Count() > 0 ? Book.Chapters().GetItem(0)->Pages().Count() : 0;
    // Runs one step and adds its time to the statistics.
    auto timed = [&](std::chrono::nanoseconds TPDFImportStats::*field, std::chrono::nanoseconds TPDFImportStats::*cpu,
                     auto step) {
      const auto begin = Clock::now();
      const auto cpuBegin = platform::ThreadCpuTime();
      const bool goOn = step();
      // Taken only after the step has run, so that Stats() can be read meanwhile and the steps can
      // take the same lock themselves. A step that throws adds no time.
      std::lock_guard<std::mutex> guard(lock_);
      stats_.*field += Clock::now() - begin;
      stats_.*cpu += platform::ThreadCpuTime() - cpuBegin;
      return goOn;
    };
    // A lambda, so that a return on cancel leaves the steps but still reaches the clean-up below.
    auto run = [&] {
      if (Cancelled()) return;
      if (Project.settings().extracttoc) {
        WriteLog("Processing outline:" + platform::ToSlashes(TocPath));
        timed(&TPDFImportStats::outlineStep, &TPDFImportStats::outlineCpu, [&] {
          ExtractOutline();
          return true;
        });
      }
      if (Cancelled()) return;
      WriteLog("Processing text...");
      // Started ahead of the text step, so that the pictures can be made while the steps before
      // the image step run.
      StartPageImages(PageListOfRange());
      if (!timed(&TPDFImportStats::textStep, &TPDFImportStats::textCpu, [&] { return ExtractPagesText(); }) ||
          Cancelled())
        return;
      if (format_ == 0) {
        WriteLog("Processing swf...");
        if (!timed(&TPDFImportStats::swfStep, &TPDFImportStats::swfCpu, [&] { return ConvertPagesToSwf(); }) ||
            Cancelled())
          return;
      }
      WriteLog("Processing download file...");
      if (!timed(&TPDFImportStats::splitStep, &TPDFImportStats::splitCpu, [&] { return SplitPagesForDownload(); }) ||
          Cancelled())
        return;
      WriteLog("Processing image...");
      timed(&TPDFImportStats::imageStep, &TPDFImportStats::imageCpu, [&] { return ConvertPagesToImages(); });
    };
    run();
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "unknown error";
  }
  // Whatever was made ahead for pages that were not added goes (a cancel, an error).
  if (images_) {
    images_->Abandon(images_->Taken());
    const TPageImageCpu cpu = images_->Cpu();
    std::lock_guard<std::mutex> guard(lock_);
    stats_.picturesCpu = cpu.pictures;
    stats_.workersCpu = cpu.workers;
  }
  // Done on success as well: it ends the pipeline before the total time is taken.
  ReplacePageImages(nullptr);
  {
    std::lock_guard<std::mutex> guard(lock_);
    stats_.total = Clock::now() - started;
    error_ = failure;
  }
  if (!failure.empty()) {
    result_ = TPDFImportResult::Failed;
    WriteLog("[ImportPDF]: Error: " + failure);
    // The message carries a pointer into a local string, so it has to be handled before Send
    // returns; a queued message would find the string gone.
    platform::Send(DialogWnd, WM_IMPORT_FAILED, 0, reinterpret_cast<intptr_t>(failure.c_str()));
  }
}

void TPDFImportThread::ExtractOutline() {
  const std::vector<std::string> L = PageListOfRange();
  std::vector<TTocEntry> entries;
  std::set<std::pair<int32_t, int32_t>> visited;
  // Holds an error of the walk until the entries found so far are saved; it is thrown again
  // afterwards and makes the import fail.
  std::exception_ptr walkError;
  try {
    AddOutlineItems(Facade->OutlineRoot(), 1, kMaxOutlineLevel, entries, L, visited);
  } catch (...) {
    walkError = std::current_exception();
  }
  // What the walk found is kept even when it stopped on an error.
  AppendTocEntries(platform::ToNativePath(TocPath), entries);
  if (walkError) std::rethrow_exception(walkError);
}

// Walks one chain of siblings and calls itself for the children. The visited set is shared by the
// whole walk, so a link back to any level is noticed, not just one within the same chain.
void TPDFImportThread::AddOutlineItems(TPDFIndRef* item, int level, int maxLevel, std::vector<TTocEntry>& parent,
                                       const std::vector<std::string>& L,
                                       std::set<std::pair<int32_t, int32_t>>& visited) {
  if (level > maxLevel) return;
  for (; item; item = Facade->OutlineSibling(item)) {
    // An outline whose Next or First chain leads back to an item seen before would never end.
    if (!visited.insert({item->GetNumber(), item->GetGeneration()}).second) {
      WriteLog("Outline item " + std::to_string(item->GetNumber()) +
               " is reached twice; the rest of its chain is left out.");
      return;
    }
    const int32_t target = Facade->OutlineTargetPage(item);
    // An item whose target page is not selected is left out together with its children, as the
    // walk goes down only further below.
    if (!Contains(L, std::to_string(target))) continue;
    TTocEntry entry;
    // The outline is taken before the pages are added, so the book page is worked out from the
    // selection.
    entry.page = ExpectedBookPage(L, target);
    entry.title = Facade->OutlineCaption(item);
    AddOutlineItems(Facade->OutlineChild(item), level + 1, maxLevel, entry.children, L, visited);
    parent.push_back(std::move(entry));
  }
}

bool TPDFImportThread::ExtractPagesText() {
  const std::vector<std::string> L = PageListOfRange();
  const intptr_t count = static_cast<intptr_t>(L.size());
  bool reported = false;
  for (size_t i = 0; i < L.size(); ++i) {
    if (Cancelled()) return false;
    const int page = PageAt(L, i);
    std::string text;
    if (Facade->ActivatePage(page) == 1) text = Facade->PageTextContent(0);
    // An empty page without an error is normal and not logged. An error is logged once per run,
    // not for each page it affects.
    if (text.empty() && Facade->LastError() != 0 && !reported) {
      WriteLog("Page text not available: " + Facade->LastErrorText());
      reported = true;
    }
    // Written even when the text is empty, because the page added later names this file as its
    // search text.
    WritePageTextFile(PagesFolder + PageFileStem(Base(), static_cast<int>(i) + 1, Suffix) + ".txt", text);
    platform::Send(DialogWnd, WM_IMPORT_TEXT_PROGRESS, static_cast<intptr_t>(i), count);
  }
  return true;
}

bool TPDFImportThread::ConvertPagesToSwf() {
  if (!platform::FileExists(platform::ToNativePath(pdf2swf_))) {
    WriteLog("Please set the pdf2swf file first.");
    WriteLog("pdf2swf not found: " + platform::ToSlashes(pdf2swf_) + "; the pages are made from their JPEG images.");
    // Remembered so that the image step does not log a missing movie for each page. Returning true
    // lets the import go on with JPEG pages.
    swfMissing_ = true;
    return true;
  }
  const std::vector<std::string> L = PageListOfRange();
  {
    std::lock_guard<std::mutex> guard(lock_);
    pageList_ = L;
  }
  const bool links = Project.settings().extractpdflink;
  const int quality = std::clamp(Quality, 1, 100);
  // A mode outside 0 to 2 falls back to 0.
  const int mode = Rasterize >= 0 && Rasterize <= 2 ? Rasterize : 0;
  const intptr_t count = static_cast<intptr_t>(L.size());
  platform::Post(DialogWnd, WM_IMPORT_SWF_BEGIN, 0, 0);

  // Runs pdf2swf for one page and judges it by the file it leaves, not by the exit code. A run
  // that ended with an error but wrote a movie therefore counts as done.
  auto convert = [&](int page, int runMode, const std::string& out) {
    const std::vector<std::string> argv =
        Pdf2SwfArgv(Native(pdf2swf_), NativePdfPath(), password_, links, quality, runMode, page, out);
    const auto started = Clock::now();
    const platform::ProcessResult result = RunHiddenAndWait(argv);
    {
      std::lock_guard<std::mutex> guard(lock_);
      // Locked just for the sum, not while the program runs, so a reader of the statistics does
      // not wait for it.
      stats_.pdf2swf += Clock::now() - started;
    }
    // A run that was killed or crashed may leave half a movie behind.
    if (result.timedOut || result.signalled) platform::DeleteFileAt(out);
    if (HasOutput(out)) return true;
    WriteLog("pdf2swf gave no movie (" + DescribeProcessResult(result) + "): " + CommandTextForLog(argv, password_));
    return false;
  };

  // A page that fails is tried again with mode 1 and then with mode 2.
  for (size_t i = 0; i < L.size(); ++i) {
    if (Cancelled()) return false;
    const int page = PageAt(L, i);
    const std::string out = Native(PagesFolder + PageFileStem(Base(), static_cast<int>(i) + 1, Suffix) + ".swf");
    if (!convert(page, mode, out)) {
      WriteLog("Failed to convert swf, now convert to image: page " + std::to_string(page));
      if (!convert(page, 1, out)) {
        WriteLog("Failed to convert swf with image, now convert everything to image: page " + std::to_string(page));
        // The result is not needed: the image step looks for the movie itself and uses the page's
        // JPEG when there is none.
        convert(page, 2, out);
      }
    }
    platform::Post(DialogWnd, WM_IMPORT_SWF_PROGRESS, static_cast<intptr_t>(i), count);
  }
  WriteLog("Finished to convert to swf.");
  return true;
}

bool TPDFImportThread::SplitPagesForDownload() {
  platform::Send(DialogWnd, WM_IMPORT_SPLIT_BEGIN, 0, 0);
  const std::vector<std::string> L = PageListOfRange();
  const intptr_t count = static_cast<intptr_t>(L.size());
  for (size_t i = 0; i < L.size(); ++i) {
    if (Cancelled()) return false;
    const int page = PageAt(L, i);
    const std::string path = Native(DownloadsFolder + PageFileStem(Base(), static_cast<int>(i) + 1, Suffix) + ".pdf");
    // The page's copy is written straight from memory. A page that cannot be copied gets no file: the
    // whole PDF under the page's name would hand readers the whole document as "page k".
    if (Facade->WritePagesToFile(page, 1, path) != 1) {
      if (Facade->LastError() == kVellixErrorCopyPages) {
        WriteLog("Failed to split PDF: page " + std::to_string(page) + " (" + Facade->LastErrorText() + ")");
      } else {
        WriteLog("Failed to write the PDF of page " + std::to_string(page) + ": " + Facade->LastErrorText());
        // A write that broke off may leave part of a file, which would pass for the page's PDF.
        platform::DeleteFileAt(path);
      }
    }
    platform::Post(DialogWnd, WM_IMPORT_SPLIT_PROGRESS, static_cast<intptr_t>(i), count);
  }
  WriteLog("Finished to split PDF.");
  return true;
}

// The names must match those ConvertPagesToImages builds for the same k, because the pipeline
// writes the files and the book page refers to them.
TPageImageFiles TPDFImportThread::PictureFiles(int k) const {
  const std::string stem = PageFileStem(Base(), k, Suffix);
  TPageImageFiles files;
  files.photoViewThumb = Native(PagesFolder + stem + "_photoviewthumb.jpg");
  if (Project.settings().genmobile) {
    files.mobile1 = Native(MobileFolder + "page" + MobilePageNumber(k) + "_i1_" + Suffix + ".jpg");
    files.mobile2 = Native(MobileFolder + "page" + MobilePageNumber(k) + "_i2_" + Suffix + ".jpg");
  }
  if (Project.settings().genthumbnail) {
    // Large enough for any place the page can get: the book page is at most the project's page size
    // or, for the first page of an empty book, a size fitted into 800 x 800.
    const double side = Book.thumbscale * std::max({800, Project.pagewidth, Project.pageheight});
    // With a thumbscale of 0.25 and a project page of 1000 x 900 the side is 250 and the box 250 x
    // 250. The side is capped at 4000; a side below 1 or NaN gives 0.
    const int box = side >= 1 ? static_cast<int>(std::min(std::ceil(side), 4000.0)) : 0;
    files.thumbBox = {box, box};
  }
  return files;
}

void TPDFImportThread::ReplacePageImages(std::unique_ptr<TPageImagePipeline> next) {
  // Declared outside the block, so that its destructor runs after the guard has released the lock.
  std::unique_ptr<TPageImagePipeline> old;
  {
    std::lock_guard<std::mutex> guard(imagesLock_);
    old = std::move(images_);
    images_ = std::move(next);
  }
  // Ending the old one waits for its workers: not under the lock Terminate() takes.
}

void TPDFImportThread::TerminateRequested() {
  // Keeps the pipeline from being swapped out and destroyed while it is being interrupted.
  std::lock_guard<std::mutex> guard(imagesLock_);
  if (images_) images_->Interrupt();
}

void TPDFImportThread::StartPageImages(const std::vector<std::string>& L) {
  // Ends an earlier pipeline before its successor is set up, so two never write the same files at
  // once.
  ReplacePageImages(nullptr);
  const TConverterSettings converters = ConverterSettings();
  TPageImageSettings settings;
  settings.program = converters.ghostscript;
  settings.timeout = converters.timeout;
  settings.pdf = NativePdfPath();
  settings.password = password_;
  settings.dpi = kImageDpi;
  settings.workers = ImageWorkers;
  // Without pdf2swf the quality chosen in the dialog can only mean the page images' quality.
  const bool swfPages = format_ == 0 && platform::FileExists(platform::ToNativePath(pdf2swf_));
  if (!swfPages) settings.jpegQuality = std::clamp(Quality, 1, 100);
  // The library's page images, where Ghostscript fails, are made at the same quality.
  Facade->jpegQuality = settings.jpegQuality > 0 ? settings.jpegQuality : 75;
  std::vector<TPageImageJob> jobs;
  jobs.reserve(L.size());
  for (size_t i = 0; i < L.size(); ++i) {
    // The place in the selection, from 1: for pages 3, 5, 8 the job for PDF page 5 has k = 2.
    const int k = static_cast<int>(i) + 1;
    TPageImageJob job;
    job.page = PageAt(L, i);
    job.jpg = Native(PagesFolder + PageFileStem(Base(), k, Suffix) + ".jpg");
    job.files = PictureFiles(k);
    jobs.push_back(std::move(job));
  }
  ReplacePageImages(std::make_unique<TPageImagePipeline>(std::move(settings), std::move(jobs)));
  std::lock_guard<std::mutex> guard(lock_);
  stats_.imageWorkers = images_->Workers();
}

bool TPDFImportThread::ConvertPagesToImages() {
  const std::vector<std::string> L = PageListOfRange();
  const intptr_t count = static_cast<intptr_t>(L.size());
  Facade->ChooseOriginCorner(1);
  Facade->ChooseUnits(0);
  platform::Post(DialogWnd, WM_IMPORT_IMAGE_BEGIN, 0, 0);
  if (Book.Chapters().Count() == 0) Book.Chapters().Add();
  TMChapter& chapter = *Book.Chapters().GetItem(0);
  // Job i must be page i of the list. With no pipeline, or one whose number of jobs differs, a new
  // one is started.
  if (!images_ || images_->Count() != L.size()) StartPageImages(L);
  // Where each PDF page landed in the book, for the links between pages; a cancel keeps the pages
  // added so far, and their links lead to those pages.
  std::map<int, int> bookPageOf;
  std::vector<std::pair<TMLink*, int>> targets;
  // Sets the link targets on every way out of the function: at the end, on a cancel and on an
  // exception. Declared after the two containers it refers to, so it is destroyed while they still
  // exist.
  struct Resolve {
    TPDFImportThread* self;
    const std::vector<std::pair<TMLink*, int>>& targets;
    const std::map<int, int>& bookPageOf;
    ~Resolve() { self->ResolveLinkTargets(targets, bookPageOf); }
  } resolve{this, targets, bookPageOf};

  for (size_t i = 0; i < L.size(); ++i) {
    TPageImageResult made;
    // Take gets a test for termination, so that waiting for a picture can end early. When it gives
    // up, nothing from page i on is added.
    if (Cancelled() || !images_->Take(i, made, [this] { return Terminated(); })) {
      // Called again because the stop may have come during Take; this records the cancel.
      Cancelled();
      images_->Abandon(i);
      return false;
    }
    {
      std::lock_guard<std::mutex> guard(lock_);
      stats_.ghostscript += made.ghostscriptTime;
      stats_.ghostscriptRuns = images_->Runs();
    }
    const int k = static_cast<int>(i) + 1;
    const int page = PageAt(L, i);
    const std::string stem = PageFileStem(Base(), k, Suffix);
    const std::string jpg = PagesFolder + stem + ".jpg";
    const std::string photoViewThumb = PagesFolder + stem + "_photoviewthumb.jpg";
    const std::string pageThumb = ThumbnailsFolder + stem + "_pagethumb.png";
    const std::string mobile1 = MobileFolder + "page" + MobilePageNumber(k) + "_i1_" + Suffix + ".jpg";
    const std::string mobile2 = MobileFolder + "page" + MobilePageNumber(k) + "_i2_" + Suffix + ".jpg";
    const std::string swf = PagesFolder + stem + ".swf";

    if (!made.rendered) {
      WriteLog(made.failure);
      platform::Bitmap picture;
      if (!RenderPageWithLibrary(jpg, page, picture)) {
        WriteLog("No image could be made of page " + std::to_string(page) + "; the page is left out.");
        platform::Send(DialogWnd, WM_IMPORT_IMAGE_PROGRESS, static_cast<intptr_t>(i), count);
        // The page is skipped but progress was still sent, so the count reaches its end. File
        // numbers keep following the selection, while book pages close the gap.
        continue;
      }
      made.pictures = MakePagePictures(picture, PictureFiles(k));
    }
    // An error kept with the pipeline's result, or by the library path above, is thrown on this
    // thread, where Execute turns it into a failed import.
    if (made.error) std::rethrow_exception(made.error);

    std::string pageFile = jpg;
    if (format_ == 0) {
      if (HasOutput(Native(swf)))
        pageFile = swf;
      else if (!swfMissing_)
        WriteLog("No swf for page " + std::to_string(page) + "; the page shows its JPEG image.");
    }
    TMPage* added =
        AddImportedPage(pageFile, photoViewThumb, pageThumb, mobile1, mobile2, chapter.Pages().Count(), made.pictures,
                        PagesFolder + stem + ".txt", GetWorkDownloadsPath(false) + stem + ".pdf");
    // The movie is the page's content now. This has to follow AddImportedPage and the choice of
    // pageFile, since without a movie the JPEG itself is the page.
    if (format_ == 0 && pageFile != jpg) platform::DeleteFileAt(Native(jpg));
    platform::Send(DialogWnd, WM_IMPORT_IMAGE_PROGRESS, static_cast<intptr_t>(i), count);
    // The count just after adding is the page's own number from 1. If pages 3, 5, 8 go into an
    // empty book and 5 is left out, page 8 is recorded as book page 2.
    bookPageOf.emplace(page, chapter.Pages().Count());
    ImportPageLinks(page, *added, L, targets);
  }
  // Set only after the last page, so a cancelled or failed run does not end as Done.
  result_ = TPDFImportResult::Done;
  platform::Send(DialogWnd, WM_IMPORT_DONE, 0, 0);
  WriteLog("Finished to convert to image.");
  return true;
}

// Draws the page into the file at jpg and hands back its decoded picture. Success means that the
// file decodes, whatever the renderer returned; a file that does not decode is deleted.
bool TPDFImportThread::RenderPageWithLibrary(const std::string& jpg, int page, platform::Bitmap& picture) {
  WriteLog("Failed convert image with ghostscript, using build-in pdf component: page " + std::to_string(page));
  const std::string native = Native(jpg);
  Facade->ActivatePage(page);
  const int32_t rendered = Facade->RasterizePageToFile(kImageDpi, page, 1, native);
  if (rendered != 1) {
    WriteLog("The library could not render page " + std::to_string(page) + ": " + Facade->LastErrorText());
  } else if (!Facade->RenderNote().empty()) {
    // What the renderer could not draw is worth a line; the picture is the page as far as it went.
    WriteLog("The library drew page " + std::to_string(page) + " in part: " + ForLog(Facade->RenderNote()));
  }
  try {
    picture = platform::DecodeJpeg(platform::ReadFileBytes(native, platform::kMaxImageFileBytes));
  } catch (const std::exception&) {
    platform::DeleteFileAt(native);
    return false;
  }
  // The renderer rounds a page's part pixel up, Ghostscript to the nearest; a page must have one size
  // whichever of them drew it.
  const platform::ImageSize wanted = GhostscriptPageSize(page);
  // The picture is only ever cut, not enlarged: a wanted size of zero or one larger than the
  // picture leaves it as drawn.
  if (wanted.width > 0 && wanted.height > 0 && wanted.width <= picture.Width() && wanted.height <= picture.Height() &&
      (wanted.width != picture.Width() || wanted.height != picture.Height())) {
    picture = TopLeftPart(picture, wanted.width, wanted.height);
    // The file is written again so that it has the same size as the picture handed back, from
    // which the thumbnails are made.
    platform::WriteFileBytes(native, platform::EncodeJpeg(picture, Facade->jpegQuality));
  }
  // The renderer draws the same page the same way every time: a blank page is only worth a line.
  if (IsSingleColour(picture)) WriteLog(jpg + " is blank image.");
  return true;
}

platform::ImageSize TPDFImportThread::GhostscriptPageSize(int page) {
  TPDFDocument* document = Facade->ActiveDocument();
  TPDFPageTree* tree = document ? document->PageTree() : nullptr;
  TPDFDictionary* dictionary = tree ? tree->GetPageDictionary(page) : nullptr;
  if (!dictionary) return {};
  const TPageGeometry geometry = PageGeometryOf(dictionary);
  auto pixels = [](double points) {
    // Adding 0.5 and cutting off rounds to the nearest pixel: 593 points are 1647.2 pixels at 200
    // dpi and give 1647, where rounding up gives 1648. Sizes out of range or NaN give 0, which
    // switches the trimming off.
    const double exact = points * kImageDpi / 72 + 0.5;
    return exact >= 1 && exact < 1e6 ? static_cast<int>(exact) : 0;
  };
  return {pixels(geometry.width), pixels(geometry.height)};
}

// Adds one page to the first chapter, which must exist, and returns it for its links to be filled
// in; the book keeps ownership. The count is the number of pages before this one.
TMPage* TPDFImportThread::AddImportedPage(const std::string& pageFile, const std::string& photoViewThumb,
                                          const std::string& pageThumb, const std::string& mobile1,
                                          const std::string& mobile2, int count, const TPagePictures& pictures,
                                          const std::string& textFile, const std::string& downloadFile) {
  TMPage* page = Book.Chapters().GetItem(0)->Pages().Add();
  page->mobilefile1 = mobile1;
  page->mobilefile2 = mobile2;
  page->pagethumb = pageThumb;
  page->photoviewthumb = photoViewThumb;

  auto owned = std::make_unique<TMImg>(&page->elem());
  // Kept because the pointer that owns the image is moved into the page's list below, while its
  // place is set afterwards.
  TMImg* image = owned.get();
  int w = 0, h = 0;
  if (platform::AsciiLowerCase(platform::ExtractFileExt(pageFile)) == ".swf") {
    GetSWFSize(pageFile, w, h);
  } else {
    // The page JPEG itself: its size is known from its decoding.
    w = pictures.size.width;
    h = pictures.size.height;
  }
  page->elem().AddItem(std::move(owned));
  page->print = pageFile;
  page->searchtxt = textFile;
  page->download = downloadFile;

  // The first page of the book settles the page size, and this must come before FitElementToPage,
  // which places the image by the project's size. A later page gets its count plus 20 as priority,
  // so the second page has 21.
  if (count == 0) {
    DeriveBookPageSize(Book, Project);
    PreparePageEditorSwf(Project);
    image->priority = 1;
  } else {
    image->priority = count + 20;
  }

  FitElementToPage(*image, pageFile, w, h, Project);

  // The photo-view thumbnail and the mobile images were made with the page's image; the page
  // thumbnail needs the page's place, known only now.
  if (Project.settings().genthumbnail) {
    const double s = Book.thumbscale;
    auto scaled = [s](int v) {
      const double r = v * s;
      // A length that is not positive, is too large or is NaN becomes 0; a canvas side of 0 means
      // that no thumbnail is made.
      return r > 0 && r < 1e6 ? static_cast<int>(platform::Round(r)) : 0;
    };
    const int canvasWidth = scaled(Project.pagewidth), canvasHeight = scaled(Project.pageheight);
    if (canvasWidth > 0 && canvasHeight > 0)
      MakePageThumbnail(pictures.thumbSource, pageThumb, scaled(image->left), scaled(image->top), scaled(image->width),
                        scaled(image->height), canvasWidth, canvasHeight);
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    ++stats_.pagesAdded;
  }
  const std::string name = platform::ExtractFileName(pageFile);
  const std::string pageName = name.substr(0, name.size() - platform::ExtractFileExt(name).size());
  // Both pointers refer to strings of this call, so the receiver must copy what it wants to keep
  // before Send returns.
  platform::Send(MainWnd, WM_PAGE_IMPORTED, reinterpret_cast<intptr_t>(photoViewThumb.c_str()),
                 reinterpret_cast<intptr_t>(pageName.c_str()));
  return page;
}

// With 10 pages in the book before the run and the selection 3, 5, 8, PDF page 5 is at index 1 and
// gives 10 + 1 + 1 = 12. A page not selected gives 0.
int TPDFImportThread::ExpectedBookPage(const std::vector<std::string>& L, int pdfPage) const {
  const auto at = std::find(L.begin(), L.end(), std::to_string(pdfPage));
  return at == L.end() ? 0 : pagesBefore_ + static_cast<int>(at - L.begin()) + 1;
}

// Turns the PDF page of each noted link into the book page where it landed. If that page was left
// out or the run ended before it, the link loses its page but stays in the book.
void TPDFImportThread::ResolveLinkTargets(const std::vector<std::pair<TMLink*, int>>& targets,
                                          const std::map<int, int>& bookPageOf) {
  for (const auto& [link, pdfPage] : targets) {
    const auto at = bookPageOf.find(pdfPage);
    if (at == bookPageOf.end()) {
      WriteLog("Link to page " + std::to_string(pdfPage) + " left out: that page was not added to the book");
      link->page.clear();
    } else {
      link->page = std::to_string(at->second);
    }
  }
}

void TPDFImportThread::ImportPageLinks(int pageNumber, TMPage& page, const std::vector<std::string>& L,
                                       std::vector<std::pair<TMLink*, int>>& targets) {
  if (Facade->ActivatePage(pageNumber) != 1) return;
  // The link boxes are read in the PDF's own coordinates and carried onto the page picture.
  Facade->ChooseOriginCorner(0);
  // Puts the origin corner back on every way out, as ConvertPagesToImages chose it once for the
  // whole loop.
  struct CornerBack {
    TVellix* facade;
    ~CornerBack() { facade->ChooseOriginCorner(1); }
  } cornerBack{Facade.get()};
  const TPdfBox visible = ShownPageBox(*Facade);
  const int rotation = Facade->PageRotation();
  // The rectangle the page's first element, its image, takes up on the book page; it maps link
  // boxes to where the picture really is.
  TPageRect picture;
  if (page.elem().Count() > 0) {
    const TBasicVisualPageElement& image = *page.elem().GetItem(0);
    picture = {double(image.left), double(image.top), double(image.width), double(image.height)};
  }
  const int n = std::min(Facade->PageAnnotCount(), kMaxPageAnnotations);
  // Annotations count from 1 and are taken from the last to the first, so the links are added in
  // reverse order.
  for (int i = n; i >= 1; --i) {
    std::string address = platform::Trim(Facade->AnnotTextValue(i, 111));
    int32_t target = 0;
    if (platform::AsciiLowerCase(Facade->AnnotTextValue(i, 101)) == "link") {
      if (platform::AsciiLowerCase(Facade->AnnotTextValue(i, 112)) == "goto")
        target = Facade->AnnotIntegerValue(i, 131);
      // A destination object of the annotation takes precedence over the page number read just
      // before.
      if (TPDFObject* destination = Facade->AnnotDestObject(i)) target = Facade->DestTargetPage(destination);
    }
    // Only addresses a reader's browser or mail program should follow become links of the book.
    if (!address.empty()) {
      const std::string followable = platform::FollowableLinkAddress(address);
      if (followable.empty())
        WriteLog("Link address left out on page " + std::to_string(pageNumber) + ": " + ForLog(address));
      else if (followable != address)
        WriteLog("Link address shortened on page " + std::to_string(pageNumber) + ": " + ForLog(address));
      address = followable;
    }
    // Only the jump is dropped here; a link that also has an address goes on with that address.
    if (target != 0 && !Contains(L, std::to_string(target))) {
      WriteLog("Link to page " + std::to_string(target) + " left out on page " + std::to_string(pageNumber) +
               ": that page is not imported");
      target = 0;
    }
    // An annotation that leads nowhere (a note, a form field, a dropped address) is no link.
    if (address.empty() && target == 0) continue;
    const double left = Facade->AnnotNumberValue(i, 105), top = Facade->AnnotNumberValue(i, 106);
    // The box is built down from its top edge: left 100, top 700, width 50 and height 20 give left
    // 100, bottom 680, right 150 and top 700.
    const TPdfBox box{left, top - Facade->AnnotNumberValue(i, 108), left + Facade->AnnotNumberValue(i, 107), top};
    TPageRect onPage;
    if (!LinkRectOnBookPage(box, visible, rotation, picture, onPage)) {
      WriteLog("Link outside the page left out on page " + std::to_string(pageNumber));
      continue;
    }
    TMLink* link = page.links().Add();
    link->urls().Add()->src = address;
    link->x = RoundLength(onPage.left);
    link->y = RoundLength(onPage.top);
    link->width = RoundLength(onPage.width);
    link->height = RoundLength(onPage.height);
    // The target may be a page not added yet, so its PDF number is only noted here;
    // ResolveLinkTargets fills in the book page when the loop ends.
    if (target != 0) targets.emplace_back(link, target);
  }
}
