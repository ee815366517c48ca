#pragma once
// The "Publish" dialog: a progress bar while TPublishThread writes the output; it closes with 1 when
// the run finished and with 2 when it was cancelled or failed. Its destruction waits for the run.
#include <cstdint>
#include <string>

#include "production/uPublishThread.h"
#include "ui/WorkerForm.h"

class TMBook;
class TQBProject;

// The worker (Thread) is made and started when the dialog shows.
class TPublishForm : public TProgressWorkerDialog<TPublishThread> {
  Q_OBJECT
 public:
  TPublishForm(TQBProject& Project, TMBook& Book, std::string Folder, std::string Name, uint8_t Mode);

 protected:
  void MakeWorker() override;

 private:
  intptr_t CMPublishProgress(intptr_t wParam, intptr_t lParam);
  intptr_t CMPublishFinish(intptr_t wParam, intptr_t lParam);
  intptr_t CMPublishCancel(intptr_t wParam, intptr_t lParam);
  intptr_t CMPublishFailed(intptr_t wParam, intptr_t lParam);
  intptr_t WMSaveProgress(intptr_t wParam, intptr_t lParam);

  TQBProject& Project;
  TMBook& Book;
  const std::string Folder;
  const std::string Name;
  const uint8_t Mode;
};

// Publishes the book behind the modal dialog. 1 when the run finished; 2 when it was cancelled or
// failed (the user has been told why). Returns only after the run has ended.
int ShowPublishForm(TQBProject& Project, TMBook& Book, const std::string& Folder, const std::string& Name,
                    uint8_t Mode);
