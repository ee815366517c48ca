/*
 * Ties a dialog to a worker thread: showing it creates the worker if needed and may start it, and
 * cancelling asks it to end and closes the dialog.
 */
#include "ui/WorkerForm.h"

#include "platform/ui_services.h"

TWorkerForm::TWorkerForm(std::string className, TStart start) : TBaseForm(std::move(className)), start_(start) {}

TWorkerForm::~TWorkerForm() = default;

void TWorkerForm::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  // A dialog shown again keeps the worker it has.
  if (!WorkerThread()) MakeWorker();
  if (start_ == TStart::OnShow) StartWork();
}

void TWorkerForm::StartWork() {
  if (platform::Thread* worker = WorkerThread()) worker->Resume();
}

// Escape and the window's close button arrive here, so they end the worker too.
void TWorkerForm::reject() { BtnCancelClick(); }

void TWorkerForm::BtnCancelClick() {
  if (platform::Thread* worker = WorkerThread()) worker->Terminate();
  CloseWith(platform::kIdCancel);
}

void TWorkerForm::CloseWith(int result) {
  // Only the first result counts; a hidden or already finished dialog is left alone.
  if (isVisible() && this->result() == 0) done(result);
}

void TWorkerForm::FinishWork() {
  // Here window_ stays open until the worker has finished; ReleaseWork closes it before stopping
  // the worker.
  if (platform::Thread* worker = WorkerThread()) worker->WaitFor();
  window_.Close();
}

void TWorkerForm::ReleaseWork() {
  window_.Close();
  if (platform::Thread* worker = WorkerThread()) worker->Stop();
}
