#include "ui/frmProgress.h"

#include <QLabel>
#include <QProgressBar>

#include "model/AppMessages.h"
#include "model/NymLog.h"
#include "platform/ui_services.h"
#include "qt/SkinWidgets.h"
#include "ui/frmSWFHide.h"

TProgressForm::TProgressForm()
    : TProgressWorkerDialog("TProgressForm", QStringLiteral("Progressing file, please wait...")) {
  setWindowTitle(QStringLiteral("ProgressForm"));
  lbTitle->setText(QStringLiteral("Progress"));

  window_.On(WM_IMPORT_FILE_PROGRESS, this, &TProgressForm::WMImportFileProgress);
  window_.On(WM_IMPORT_FILES_DONE, this, &TProgressForm::WMImportFilesDone);
  window_.On(WM_IMPORT_FILES_CANCEL, this, &TProgressForm::WMImportFilesCancel);
  resize(393, 140);
}

intptr_t TProgressForm::WMImportFileProgress(intptr_t wParam, intptr_t lParam) {
  if (lParam > 0) PbProgress->setValue(static_cast<int>((wParam + 1) * 100 / lParam));
  return 0;
}

intptr_t TProgressForm::WMImportFilesDone(intptr_t, intptr_t) {
  CloseWith(platform::kIdOk);
  return 0;
}

intptr_t TProgressForm::WMImportFilesCancel(intptr_t, intptr_t) {
  BtnCancelClick();
  return 0;
}

int ShowProgressForm(platform::MessageTarget MainWnd, const std::vector<std::string>& Files, TQBProject& Project,
                     TMBook& Book) {
  // The hidden movie window belongs to the main thread and outlives the worker.
  auto hideForm = TBaseForm::Create<TSWFHideForm>();
  hideForm->show();
  auto form = TBaseForm::Create<TProgressForm>();
  form->Thread = std::make_unique<TImportThread>(form->Handle(), MainWnd, Files, Project, Book);
  form->Thread->HideForm = &hideForm->Capture();
  int result = 2;
  try {
    result = form->ShowModal();
  } catch (const std::exception& error) {
    WriteLog(std::string("[TProgressForm.FormShow]: Error: ") + error.what());
    result = form->exec();
  }
  form->FinishWork();
  form.reset();
  hideForm->close();
  hideForm.reset();
  return result == 1 ? 1 : 2;
}
