#pragma once
// The worker that turns one PDF into pages of the book.
//
// The import dialog creates it suspended together with itself and, on the main thread, lets it open
// the PDF (OpenPdf, which asks for the password) and render preview pages (RenderPreviewPage). On OK
// it writes the options into the public fields and starts it. Execute then runs five steps in order,
// each over the page list built from the range:
//   1. the outline into toc.xml (when the project's settings.extracttoc is on),
//   2. every page's text into B_k_S.txt,
//   3. every page into B_k_S.swf through pdf2swf (format SWF only; skipped when pdf2swf is missing),
//   4. every page into a one-page PDF for download, B_k_S.pdf,
//   5. every page into B_k_S.jpg through Ghostscript (the library's renderer as fallback), from which
//      the book page with one full-page image element, its thumbnails, mobile images and links are made.
// B is the PDF's name without extension, k the page's position in the list (not its PDF page number),
// S the import's suffix.
//
// Messages to the dialog (numbers in model/AppMessages.h): SWF begin and progress, image begin and
// split progress are posted; text progress, split begin, image progress and done are sent. Each page
// added is sent to the main window as WM_PAGE_IMPORTED (wParam: const char* UTF-8 path of the page's
// photo-view thumbnail, lParam: const char* page name B_k_S; valid during the call only).
// A run that fails sends WM_IMPORT_FAILED to the dialog (lParam: const char* UTF-8 reason).
//
// Terminate() (the dialog's Cancel) is honoured between steps and between pages; what was made so far
// stays, and Result() says Cancelled. No WM_IMPORT_DONE follows a cancel or a failure.
//
// The page images are made ahead of their turn: from the text step on, Ghostscript runs on every core
// (each process drawing a run of pages) and worker threads make each page's pictures as it is drawn
// (TPageImagePipeline). The image step takes them in page order, so pages, messages and log lines keep
// their order. A page Ghostscript fails on is drawn by the library's renderer, that page alone. A
// cancel or a failure kills the runs in progress and deletes what was made for the pages not added.
// Both roads draw the page's crop box at the same pixel size.
//
// Quality is the JPEG quality of the page images (Ghostscript's -dJPEGQ) whenever pdf2swf does not
// make the pages (format JPEG, or no pdf2swf); otherwise it goes to pdf2swf and the page JPEGs, used
// only for the pictures, keep Ghostscript's default.
//
// The book and project belong to the worker while it runs; the main window waits in the dialog.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/messages.h"
#include "platform/thread.h"
#include "production/PageImagePipeline.h"

class TMBook;
class TMLink;
class TMPage;
class TPDFDocument;
class TPDFIndRef;
class TQBProject;
class TVellix;
struct TTocEntry;

enum class TPDFImportResult { NotRun, Running, Done, Cancelled, Failed };

// Where the time of a run went (for the benchmark and the log).
struct TPDFImportStats {
  std::chrono::nanoseconds total{0};        // the whole Execute
  std::chrono::nanoseconds ghostscript{0};  // the Ghostscript runs added up (several run at once)
  std::chrono::nanoseconds pdf2swf{0};      // inside pdf2swf runs
  // Each step as a whole (the SWF and image steps include their converter runs).
  std::chrono::nanoseconds outlineStep{0}, textStep{0}, swfStep{0}, splitStep{0}, imageStep{0};
  // The processor time of the import's own thread in each step.
  std::chrono::nanoseconds outlineCpu{0}, textCpu{0}, swfCpu{0}, splitCpu{0}, imageCpu{0};
  // The processor time of the image workers: making the pictures, and in all (watching Ghostscript too).
  std::chrono::nanoseconds picturesCpu{0}, workersCpu{0};
  int ghostscriptRuns = 0;  // Ghostscript processes started
  int imageWorkers = 0;
  int pagesAdded = 0;
};

class TPDFImportThread : public platform::Thread {
 public:
  TPDFImportThread(platform::MessageTarget MainWnd, platform::MessageTarget DialogWnd, std::string Suffix, TMBook& Book,
                   TQBProject& Project);
  ~TPDFImportThread() override;

  // Main thread, before the start. Asks for the password if needed and opens the PDF. False when the
  // user cancelled the password prompt or the file cannot be opened (the user has been told); the
  // worker then holds no document and imports nothing.
  bool OpenPdf(const std::string& Path);
  // Main thread, before the start. Renders page Page into Folder\B_Page_S.jpg at Dpi: 1 rendered,
  // 0 failed, 2 file not created. Where the library cannot render, Ghostscript renders the preview.
  int32_t RenderPreviewPage(const std::string& Folder, int Page, int Dpi);
  void SetFormat(int Format);
  int Format() const { return format_; }
  // The converter the SWF step runs; Execute takes over the path the dialog stored in Pdf2SwfPath.
  void SetPdf2SwfPath(const std::string& Path);

  // Options the dialog writes before the start. Folders are "\"-separated texts ending in "\" (the
  // working book's folders by default).
  int Quality = 85;   // 1..100: pdf2swf's JPEG quality, or the page images' (see above)
  int Rasterize = 0;  // pdf2swf drawing mode: 0 none, 1 vector shapes, 2 vector shapes and text
  std::string Pdf2SwfPath;
  std::string PagesFolder;
  std::string ThumbnailsFolder;
  std::string MobileFolder;
  std::string DownloadsFolder;
  std::string TocPath;
  std::string PageRange;  // empty: all pages
  int ImageWorkers = 0;   // threads (and Ghostscript runs at once) making page images; 0: the default

  const platform::MessageTarget MainWnd;
  const platform::MessageTarget DialogWnd;
  const std::string Suffix;

  // What OpenPdf found.
  const std::string& PdfPath() const { return pdfPath_; }
  int PageCount() const { return pageCount_; }
  bool HasPassword() const { return !password_.empty(); }

  // After the end: the page numbers the SWF step worked through (empty when it did not run).
  std::vector<std::string> PageList() const;
  TPDFImportResult Result() const { return result_; }
  std::string ErrorText() const;
  TPDFImportStats Stats() const;

 protected:
  void Execute() override;
  void TerminateRequested() override;

 private:
  // The steps; each returns false when the run was cancelled inside it.
  void ExtractOutline();
  bool ExtractPagesText();
  bool ConvertPagesToSwf();
  bool SplitPagesForDownload();
  bool ConvertPagesToImages();

  void AddOutlineItems(TPDFIndRef* Item, int Level, int MaxLevel, std::vector<TTocEntry>& Parent,
                       const std::vector<std::string>& L, std::set<std::pair<int32_t, int32_t>>& Visited);
  void StartPageImages(const std::vector<std::string>& L);
  void ReplacePageImages(std::unique_ptr<TPageImagePipeline> Next);
  TPageImageFiles PictureFiles(int Position) const;
  // Draws the page with the library into Jpg; false, with no file left, when no picture came of it.
  bool RenderPageWithLibrary(const std::string& Jpg, int Page, platform::Bitmap& Picture);
  // The pixel size Ghostscript gives the page (0 x 0 when the page cannot be read).
  platform::ImageSize GhostscriptPageSize(int Page);
  TMPage* AddImportedPage(const std::string& PageFile, const std::string& PhotoViewThumb, const std::string& PageThumb,
                          const std::string& Mobile1, const std::string& Mobile2, int Count,
                          const TPagePictures& Pictures, const std::string& TextFile, const std::string& DownloadFile);
  // Links to other pages are collected in Targets with their PDF page; ResolveLinkTargets turns them
  // into book pages once every page of the run has its place in the book.
  void ImportPageLinks(int Page, TMPage& NewPage, const std::vector<std::string>& L,
                       std::vector<std::pair<TMLink*, int>>& Targets);
  void ResolveLinkTargets(const std::vector<std::pair<TMLink*, int>>& Targets, const std::map<int, int>& BookPageOf);
  // The book page (1-based) the PDF page will have when every page of L is added; 0 when it is not in L.
  int ExpectedBookPage(const std::vector<std::string>& L, int PdfPage) const;

  std::vector<std::string> PageListOfRange() const;
  bool Cancelled();
  std::string Base() const;
  std::string NativePdfPath() const;

  TMBook& Book;
  TQBProject& Project;
  std::unique_ptr<TVellix> Facade;
  TPDFDocument* opened_ = nullptr;
  std::string pdfPath_;
  std::string password_;
  int pageCount_ = 0;
  int format_ = 0;
  std::string pdf2swf_;  // the converter of this run, taken over in Execute
  bool swfMissing_ = false;
  int pagesBefore_ = 0;  // pages of the first chapter before this run: the run's pages follow them
  std::unique_ptr<TPageImagePipeline> images_;  // the page images made ahead, from the text step on
  // Guards images_ against TerminateRequested() on another thread; the worker changes images_ only
  // under it, and reads it without.
  std::mutex imagesLock_;

  mutable std::mutex lock_;  // guards the results below
  std::vector<std::string> pageList_;
  std::string error_;
  TPDFImportStats stats_;
  std::atomic<TPDFImportResult> result_{TPDFImportResult::NotRun};
};
