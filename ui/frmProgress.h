#pragma once
// The "Progress" dialog of the import of images, SWF movies and videos: a progress bar while
// TImportThread turns each file into a page; it closes when the worker reports the end (1) or when
// the user cancels (2). The pages imported before a cancel or a failed file stay in the book.
#include <string>
#include <vector>

#include "production/ImportThread.h"
#include "ui/WorkerForm.h"

class TMBook;
class TQBProject;

// The worker (Thread) is made before the dialog is shown and started when it shows.
class TProgressForm : public TProgressWorkerDialog<TImportThread> {
  Q_OBJECT
 public:
  TProgressForm();

 private:
  intptr_t WMImportFileProgress(intptr_t wParam, intptr_t lParam);
  intptr_t WMImportFilesDone(intptr_t wParam, intptr_t lParam);
  intptr_t WMImportFilesCancel(intptr_t wParam, intptr_t lParam);
};

// Imports Files as pages at the end of the first chapter of Book behind the modal dialog; MainWnd is
// told of each page with WM_PAGE_IMPORTED. Returns 1 when the worker reached its end, 2 after a cancel.
int ShowProgressForm(platform::MessageTarget MainWnd, const std::vector<std::string>& Files, TQBProject& Project,
                     TMBook& Book);
