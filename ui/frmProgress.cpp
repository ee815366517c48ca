#include "ui/frmProgress.h"

#include <QLabel>
#include <QProgressBar>

#include "model/AppMessages.h"
#include "model/NymLog.h"
#include "qt/SkinWidgets.h"
#include "ui/frmSWFHide.h"

std::function<void(TProgressForm&)> ProgressFormCreatedHook;

TProgressForm::TProgressForm() : TBaseForm("TProgressForm") {
  setWindowTitle(QStringLiteral("ProgressForm"));
  lbTitle->setText(QStringLiteral("Progress"));

  AddProgressPanel(QStringLiteral("Progressing file, please wait..."), RzLabel1, PbProgress, BtnCancel, [this] { BtnCancelClick(); });

  window_.On(WM_IMPORT_FILE_PROGRESS, this, &TProgressForm::WMImportFileProgress);
  window_.On(WM_IMPORT_FILES_DONE, this, &TProgressForm::WMImportFilesDone);
  window_.On(WM_IMPORT_FILES_CANCEL, this, &TProgressForm::WMImportFilesCancel);
  resize(393, 140);
}

TProgressForm::~TProgressForm() {
  window_.Close();
  Thread.reset();
}

void TProgressForm::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  if (Thread) Thread->Resume();
}

void TProgressForm::reject() { BtnCancelClick(); }

void TProgressForm::Close(int result) {
  if (isVisible() && this->result() == 0) done(result);
}

void TProgressForm::BtnCancelClick() {
  if (Thread) Thread->Terminate();
  Close(2);
}

intptr_t TProgressForm::WMImportFileProgress(intptr_t wParam, intptr_t lParam) {
  if (lParam > 0) PbProgress->setValue(static_cast<int>((wParam + 1) * 100 / lParam));
  return 0;
}

intptr_t TProgressForm::WMImportFilesDone(intptr_t, intptr_t) {
  Close(1);
  return 0;
}

intptr_t TProgressForm::WMImportFilesCancel(intptr_t, intptr_t) {
  BtnCancelClick();
  return 0;
}

void TProgressForm::FinishImport() {
  window_.Close();
  if (Thread) Thread->WaitFor();
}

int ShowProgressForm(platform::MessageTarget MainWnd, const std::vector<std::string>& Files, TQBProject& Project,
                     TMBook& Book) {
  // The hidden movie window belongs to the main thread and outlives the worker.
  auto hideForm = TBaseForm::Create<TSWFHideForm>();
  hideForm->show();
  auto form = TBaseForm::Create<TProgressForm>();
  form->Thread = std::make_unique<TImportThread>(form->Handle(), MainWnd, Files, Project, Book);
  form->Thread->HideForm = &hideForm->Capture();
  if (ProgressFormCreatedHook) ProgressFormCreatedHook(*form);
  int result = 2;
  try {
    result = form->ShowModal();
  } catch (const std::exception& error) {
    WriteLog(std::string("[TProgressForm.FormShow]: Error: ") + error.what());
    result = form->exec();
  }
  form->FinishImport();
  form.reset();
  hideForm->close();
  hideForm.reset();
  return result == 1 ? 1 : 2;
}
