#include "ui/frmLoadProject.h"

#include <QLabel>
#include <QProgressBar>

#include "model/AppMessages.h"
#include "model/NymLog.h"
#include "qt/SkinWidgets.h"

TLoadProjectForm::TLoadProjectForm()
    : TProgressWorkerDialog("TLoadProjectForm", QStringLiteral("Loading project, please wait...")) {
  setWindowTitle(QStringLiteral("LoadProjectForm"));
  lbTitle->setText(QStringLiteral("Load Project"));

  window_.On(WM_LOAD_PROGRESS, this, &TLoadProjectForm::WMLoadProgress);
  window_.On(WM_LOAD_DONE, this, &TLoadProjectForm::WMLoadDone);
  window_.On(WM_LOAD_FAILED, this, &TLoadProjectForm::WMLoadFailed);
  resize(389, 148);
}

void TLoadProjectForm::BtnCancelClick() {
  state_.OnCancel(Thread.get());
  ApplyState();
}

void TLoadProjectForm::ApplyState() {
  PbProgress->setValue(state_.Percent());
  if (state_.Closed() && isVisible() && result() == 0) done(state_.ModalResult());
}

intptr_t TLoadProjectForm::WMLoadProgress(intptr_t wParam, intptr_t lParam) {
  state_.OnProgress(wParam, lParam);
  ApplyState();
  return 0;
}

intptr_t TLoadProjectForm::WMLoadDone(intptr_t, intptr_t) {
  state_.OnDone();
  ApplyState();
  return 0;
}

intptr_t TLoadProjectForm::WMLoadFailed(intptr_t, intptr_t) {
  state_.OnFailed();
  ApplyState();
  return 0;
}

TLoadProjectState::TOutcome TLoadProjectForm::FinishLoad() {
  FinishWork();
  if (!Thread) return {};
  return TLoadProjectState::Outcome(*Thread);
}

int ShowLoadProjectForm(const std::string& FileName, TQBProject& Project, TMBook& Book) {
  auto form = TBaseForm::Create<TLoadProjectForm>();
  form->Thread = std::make_unique<TLoadProjectThread>(FileName, form->Handle(), Project, Book);
  try {
    form->ShowModal();
  } catch (const std::exception& error) {
    // A missing skin picture leaves the dialog plain; the load itself goes on.
    WriteLog(std::string("[TLoadProjectForm.FormShow]: Error: ") + error.what());
    form->exec();
  }
  const TLoadProjectState::TOutcome outcome = form->FinishLoad();
  form.reset();
  return TLoadProjectState::Report(outcome);
}
