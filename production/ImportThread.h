#pragma once
// The worker that turns image files, SWF movies and videos into new pages at the end of the book's
// first chapter: each file is copied into the working pages folder (images normalised in size), one
// full-page element is made for it, its thumbnail and mobile images are written, a table-of-contents
// item is added, and the main window is told with WM_PAGE_IMPORTED (the page image, the title).
//
// Messages, all sent: WM_IMPORT_FILE_PROGRESS (index, count) and WM_IMPORT_FILES_DONE (0, 0) to the
// progress dialog; WM_PAGE_IMPORTED to the main window. A file that fails (cannot be read, copied or
// decoded) is reported to the user, the pages made before it stay, the book and settings are left as
// they were before that file, and the worker ends with WM_IMPORT_FILES_DONE.
//
// The caller's book and project belong to the worker from its start until it has ended.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/thread.h"

class TMBook;
class TQBProject;

// What renders one still image of an SWF movie into an image file without a window. No such
// renderer is available on this system; CreateSWFImageRenderer gives nullptr then (tests may replace
// it), and the hidden movie window draws the frame instead.
class ISWFImageRenderer {
 public:
  virtual ~ISWFImageRenderer() = default;
  // Renders frame 1 of SwfFile at Width x Height into ImageFile; raises on failure.
  virtual void Render(const std::string& SwfFile, const std::string& ImageFile, int Width, int Height) = 0;
};
extern std::function<std::unique_ptr<ISWFImageRenderer>()> CreateSWFImageRenderer;

// The hidden movie window that captures a frame when no renderer is available (the movie played by
// Ruffle in an offscreen web view). It lives on the main thread; an implementation hands each call to
// that thread and waits for it. Without it, or when it cannot draw the movie, an SWF page gets a
// plain blank picture of the movie's stage size.
class ISWFCapture {
 public:
  virtual ~ISWFCapture() = default;
  virtual void LoadMovie(const std::string& Path) = 0;
  // Writes frame min(Frame, total frames), counted from 1, as ImageFile; false when the movie never
  // became ready.
  virtual bool CaptureFrame(const std::string& ImageFile, int Frame) = 0;
};

class TImportThread : public platform::Thread {
 public:
  TImportThread(platform::MessageTarget ProgressWnd, platform::MessageTarget MainWnd,
                const std::vector<std::string>& Files, TQBProject& Project, TMBook& Book);
  ~TImportThread() override;

  const platform::MessageTarget ProgressWnd;
  const platform::MessageTarget MainWnd;
  const std::vector<std::string> Files;
  // The hidden movie window; set before the worker starts (may stay null: see ISWFCapture).
  ISWFCapture* HideForm = nullptr;

  // After the end: how many pages were added, and the error that stopped the import (empty if none).
  int ImportedCount() const { return imported_; }
  const std::string& ErrorText() const { return error_; }

  // The steps, public for the tests.
  void ImportFile(const std::string& FileName, int PagesBefore);
  static void NormalizeImage(const std::string& Source, const std::string& Target);
  void RenderSWFFrame(const std::string& SwfFile, const std::string& ImageFile, int Frame);
  static void AddTocItem(const std::string& Title, int Page);

 protected:
  void Execute() override;

 private:
  void ProcessFiles();

  TQBProject& Project;
  TMBook& Book;
  int imported_ = 0;
  std::string error_;
};

// The text shown to the user when a file could not be imported.
std::string ImportErrorText(const std::string& FileName, const std::string& Reason);
