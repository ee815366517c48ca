#pragma once
// The "Publish" dialog: a progress bar while TPublishThread writes the output; it closes with 1 when
// the run finished and with 2 when it was cancelled or failed. Its destruction waits for the run.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "production/uPublishThread.h"
#include "qt/MessageWindow.h"
#include "ui/frmBase.h"

class QLabel;
class QProgressBar;
class TMBook;
class TQBProject;

class TPublishForm : public TBaseForm {
  Q_OBJECT
 public:
  TPublishForm(TQBProject& Project, TMBook& Book, std::string Folder, std::string Name, uint8_t Mode);
  ~TPublishForm() override;

  std::unique_ptr<TPublishThread> Thread;  // made when the dialog shows
  platform::MessageTarget Handle() const { return window_.Target(); }

  void BtnCancelClick();
  // After the dialog has closed: waits for the run (serving what it sends) and stops taking messages.
  void FinishPublish();

  QLabel* RzLabel1;
  QProgressBar* PbProgress;
  TBitmapButton* BtnCancel;

 protected:
  void showEvent(QShowEvent* event) override;  // FormShow
  void reject() override;

 private:
  intptr_t CMPublishProgress(intptr_t wParam, intptr_t lParam);
  intptr_t CMPublishFinish(intptr_t wParam, intptr_t lParam);
  intptr_t CMPublishCancel(intptr_t wParam, intptr_t lParam);
  intptr_t CMPublishFailed(intptr_t wParam, intptr_t lParam);
  intptr_t WMSaveProgress(intptr_t wParam, intptr_t lParam);
  void Close(int result);

  TQBProject& Project;
  TMBook& Book;
  const std::string Folder;
  const std::string Name;
  const uint8_t Mode;
  TMessageWindow window_;
};

// Publishes the book behind the modal dialog. 1 when the run finished; 2 when it was cancelled or
// failed (the user has been told why). Returns only after the run has ended.
int ShowPublishForm(TQBProject& Project, TMBook& Book, const std::string& Folder, const std::string& Name,
                    uint8_t Mode);

// Tests: called with every new dialog before it is shown.
extern std::function<void(TPublishForm&)> PublishFormCreatedHook;
