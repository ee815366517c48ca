#pragma once
// The "Load Project" dialog: a progress bar while TLoadProjectThread unpacks a project file into the
// working folder; it closes when the reader reports completion or failure, or when the user cancels.
// What it decides lives in TLoadProjectState (ui/logic/); this widget shows it.
#include <string>

#include "production/LoadProjectThread.h"
#include "ui/WorkerForm.h"
#include "ui/logic/LoadProjectState.h"

class TMBook;
class TQBProject;

// The worker (Thread) is made before the dialog is shown and started when it shows.
class TLoadProjectForm : public TProgressWorkerDialog<TLoadProjectThread> {
  Q_OBJECT
 public:
  TLoadProjectForm();

  const TLoadProjectState& State() const { return state_; }

  // Close button, Cancel button, Escape: stops the worker and closes with 2.
  void BtnCancelClick() override;
  // After the dialog has closed: waits for the worker (handling what it sends), stops taking messages
  // and says what the load came to.
  TLoadProjectState::TOutcome FinishLoad();

 private:
  intptr_t WMLoadProgress(intptr_t wParam, intptr_t lParam);
  intptr_t WMLoadDone(intptr_t wParam, intptr_t lParam);
  intptr_t WMLoadFailed(intptr_t wParam, intptr_t lParam);
  void ApplyState();

  TLoadProjectState state_;
};

// Opens FileName into Project and Book behind the modal dialog. Returns 1 when they hold the loaded
// project; 2 when the load failed or was cancelled, after telling the user, with both objects left
// as they were.
int ShowLoadProjectForm(const std::string& FileName, TQBProject& Project, TMBook& Book);
