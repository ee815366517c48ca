#pragma once
// The base of the dialogs that run one worker thread behind a modal window (project load, other-file
// import, publishing, the run of the PDF import). It owns the worker and the message window the worker
// reports to, starts the worker when the dialog shows (or when the form says so), asks it to stop on
// Cancel, the close button and Escape, and ends the pair in one order:
//
//   FinishWork(), after the modal loop: wait for the worker with the message-aware join, so what it
//   still sends is handled by the whole form; then close the message window.
//
//   Destruction without FinishWork(): the derived form is already gone, so the window is closed first
//   (a worker blocked in a send is released with 0 and no handler runs on a half-destroyed form), then
//   the worker is stopped and waited for.
#include <memory>
#include <string>

#include "platform/messages.h"
#include "platform/thread.h"
#include "qt/MessageWindow.h"
#include "ui/frmBase.h"

class TWorkerForm : public TBaseForm {
  Q_OBJECT
 public:
  ~TWorkerForm() override;

  // Where the worker reports.
  platform::MessageTarget Handle() const { return window_.Target(); }

  // Cancel button, close button, Escape: asks the worker to stop and ends the dialog with 2.
  virtual void BtnCancelClick();
  // After the dialog has closed: waits for the worker (handling what it sends), then stops taking messages.
  void FinishWork();

 protected:
  enum class TStart { OnShow, ByForm };
  TWorkerForm(std::string className, TStart start);

  virtual platform::Thread* WorkerThread() const = 0;
  // Makes the worker at the first show when none was handed in before (a worker that needs the form
  // whole, or that should not exist for a dialog that is never shown).
  virtual void MakeWorker() {}
  // Starts the worker (once; later calls do nothing).
  void StartWork();
  // Ends the dialog with `result` unless it has ended already or is not shown.
  void CloseWith(int result);
  // The destruction order of a form whose derived part is gone (see above); called by TWorkerDialog.
  void ReleaseWork();

  void showEvent(QShowEvent* event) override;  // FormShow
  void reject() override;

  TMessageWindow window_;

 private:
  TStart start_;
};

// A worker dialog with its worker of type Worker.
template <class Worker>
class TWorkerDialog : public TWorkerForm {
 public:
  // Made suspended before the dialog shows (or by MakeWorker at the first show).
  std::unique_ptr<Worker> Thread;

  ~TWorkerDialog() override { ReleaseWork(); }

 protected:
  using TWorkerForm::TWorkerForm;
  platform::Thread* WorkerThread() const override { return Thread.get(); }
};

class QLabel;
class QProgressBar;
class TBitmapButton;

// A worker dialog with the progress layout (a label, a bar of 0..100 and Cancel) that starts its worker
// when it shows.
template <class Worker>
class TProgressWorkerDialog : public TWorkerDialog<Worker> {
 public:
  QLabel* RzLabel1;
  QProgressBar* PbProgress;
  TBitmapButton* BtnCancel;

 protected:
  TProgressWorkerDialog(std::string className, const QString& text)
      : TWorkerDialog<Worker>(std::move(className), TWorkerForm::TStart::OnShow) {
    this->AddProgressPanel(text, RzLabel1, PbProgress, BtnCancel, [this] { this->BtnCancelClick(); });
  }
};
