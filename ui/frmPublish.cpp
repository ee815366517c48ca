#include "ui/frmPublish.h"

#include <QLabel>
#include <QProgressBar>

#include "model/AppMessages.h"
#include "model/NymLog.h"
#include "platform/ui_services.h"
#include "qt/SkinWidgets.h"

TPublishForm::TPublishForm(TQBProject& Project, TMBook& Book, std::string Folder, std::string Name, uint8_t Mode)
    : TProgressWorkerDialog("TPublishForm", QStringLiteral("Publishing, please wait...")),
      Project(Project),
      Book(Book),
      Folder(std::move(Folder)),
      Name(std::move(Name)),
      Mode(Mode) {
  setWindowTitle(QStringLiteral("PublishForm"));
  lbTitle->setText(QStringLiteral("Publish"));

  window_.On(CM_PUBLISH_PROGRESS, this, &TPublishForm::CMPublishProgress);
  window_.On(CM_PUBLISH_FINISH, this, &TPublishForm::CMPublishFinish);
  window_.On(CM_PUBLISH_CANCEL, this, &TPublishForm::CMPublishCancel);
  window_.On(CM_PUBLISH_FAILED, this, &TPublishForm::CMPublishFailed);
  window_.On(WM_SAVE_PROGRESS, this, &TPublishForm::WMSaveProgress);
  window_.On(WM_SAVE_DONE, [](intptr_t, intptr_t) -> intptr_t { return 0; });
  resize(396, 145);
}

void TPublishForm::MakeWorker() {
  Thread = std::make_unique<TPublishThread>(window_.Target(), Project, Book, Folder, Name, Mode);
}

intptr_t TPublishForm::CMPublishProgress(intptr_t wParam, intptr_t lParam) {
  if (lParam > 0) PbProgress->setValue(static_cast<int>(std::min<intptr_t>((wParam + 1) * 100 / lParam, 100)));
  return 0;
}

intptr_t TPublishForm::CMPublishFinish(intptr_t, intptr_t) {
  CloseWith(platform::kIdOk);
  return 0;
}

intptr_t TPublishForm::CMPublishCancel(intptr_t, intptr_t) {
  CloseWith(platform::kIdCancel);
  return 0;
}

intptr_t TPublishForm::CMPublishFailed(intptr_t, intptr_t) {
  // A failed run is not left hanging behind a dialog that waits for a Cancel.
  CloseWith(platform::kIdCancel);
  return 0;
}

intptr_t TPublishForm::WMSaveProgress(intptr_t, intptr_t) {
  if (PbProgress->value() < 99) PbProgress->setValue(PbProgress->value() + 1);
  return 0;
}

int ShowPublishForm(TQBProject& Project, TMBook& Book, const std::string& Folder, const std::string& Name,
                    uint8_t Mode) {
  auto form = TBaseForm::Create<TPublishForm>(Project, Book, Folder, Name, Mode);
  int result = 2;
  try {
    result = form->ShowModal();
  } catch (const std::exception& error) {
    WriteLog(std::string("[TPublishForm.FormShow]: Error: ") + error.what());
    result = form->exec();
  }
  form->FinishWork();
  std::string failure;
  if (form->Thread && !form->Thread->Published()) failure = form->Thread->ErrorText();
  const bool published = form->Thread && form->Thread->Published();
  form.reset();
  if (!failure.empty())
    platform::Ui().ShowMessage("Publishing failed: " + failure, "Publish", platform::MessageButtons::Ok,
                               platform::MessageIcon::Error);
  return result == 1 && published ? 1 : 2;
}
