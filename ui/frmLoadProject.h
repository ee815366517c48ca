#pragma once
// The "Load Project" dialog: a progress bar while TLoadProjectThread unpacks a project file into the
// working folder; it closes when the reader reports completion or failure, or when the user cancels.
// What it decides lives in TLoadProjectState (ui/logic/); this widget shows it.
#include <functional>
#include <memory>
#include <string>

#include "ui/logic/LoadProjectState.h"
#include "production/LoadProjectThread.h"
#include "qt/MessageWindow.h"
#include "ui/frmBase.h"

class QLabel;
class QProgressBar;
class TMBook;
class TQBProject;

class TLoadProjectForm : public TBaseForm {
  Q_OBJECT
 public:
  TLoadProjectForm();
  ~TLoadProjectForm() override;

  // The worker the dialog owns; made before the dialog is shown, started when it shows.
  std::unique_ptr<TLoadProjectThread> Thread;

  platform::MessageTarget Handle() const { return window_.Target(); }
  const TLoadProjectState& State() const { return state_; }

  // Close button, Cancel button, Escape: stops the worker and closes with 2.
  void BtnCancelClick();
  // After the dialog has closed: stops taking messages, waits for the worker (handling what it sends)
  // and says what the load came to.
  TLoadProjectState::TOutcome FinishLoad();

  QLabel* RzLabel1;
  QProgressBar* PbProgress;
  TBitmapButton* BtnCancel;

 protected:
  void showEvent(QShowEvent* event) override;  // FormShow
  void reject() override;

 private:
  intptr_t WMLoadProgress(intptr_t wParam, intptr_t lParam);
  intptr_t WMLoadDone(intptr_t wParam, intptr_t lParam);
  intptr_t WMLoadFailed(intptr_t wParam, intptr_t lParam);
  void ApplyState();

  TLoadProjectState state_;
  TMessageWindow window_;
};

// Opens FileName into Project and Book behind the modal dialog. Returns 1 when they hold the loaded
// project; 2 when the load failed or was cancelled, after telling the user, with both objects left
// as they were.
int ShowLoadProjectForm(const std::string& FileName, TQBProject& Project, TMBook& Book);

// Tests: called with every new dialog before it is shown.
extern std::function<void(TLoadProjectForm&)> LoadProjectFormCreatedHook;
