#pragma once
// The "Progress" dialog of the import of images, SWF movies and videos: a progress bar while
// TImportThread turns each file into a page; it closes when the worker reports the end (1) or when
// the user cancels (2). The pages imported before a cancel or a failed file stay in the book.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "production/ImportThread.h"
#include "qt/MessageWindow.h"
#include "ui/frmBase.h"

class QLabel;
class QProgressBar;
class TMBook;
class TQBProject;

class TProgressForm : public TBaseForm {
  Q_OBJECT
 public:
  TProgressForm();
  ~TProgressForm() override;

  std::unique_ptr<TImportThread> Thread;

  platform::MessageTarget Handle() const { return window_.Target(); }
  void BtnCancelClick();
  // After the dialog has closed: stops taking messages and waits for the worker.
  void FinishImport();

  QLabel* RzLabel1;
  QProgressBar* PbProgress;
  TBitmapButton* BtnCancel;

 protected:
  void showEvent(QShowEvent* event) override;  // FormShow
  void reject() override;

 private:
  intptr_t WMImportFileProgress(intptr_t wParam, intptr_t lParam);
  intptr_t WMImportFilesDone(intptr_t wParam, intptr_t lParam);
  intptr_t WMImportFilesCancel(intptr_t wParam, intptr_t lParam);
  void Close(int result);

  TMessageWindow window_;
};

// Imports Files as pages at the end of the first chapter of Book behind the modal dialog; MainWnd is
// told of each page with WM_PAGE_IMPORTED. Returns 1 when the worker reached its end, 2 after a cancel.
int ShowProgressForm(platform::MessageTarget MainWnd, const std::vector<std::string>& Files, TQBProject& Project,
                     TMBook& Book);

// Tests: called with every new dialog before it is shown.
extern std::function<void(TProgressForm&)> ProgressFormCreatedHook;
