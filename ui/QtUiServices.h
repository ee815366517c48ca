#pragma once
// The authoring program's answers to platform::Ui(): the program's skinned message box and password
// prompt, and the desktop's file and folder dialogs (Qt's native dialog through the platform theme),
// always shown by the main thread. A worker's request travels as a sent thread message
// to the main thread and the worker waits for the answer, so it is shown whether the main thread is
// in its event loop, in a modal dialog or in a message-aware join. PostMessage shows a box without
// waiting, also from a worker.
//
// Create it on the main thread after the TQtMessagePump, install it with platform::SetUi, and
// uninstall it before it is destroyed. While it exists, the boxes of the shared Qt pieces
// (ShowPlainMessage) are the program's skinned box too.
#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/ui_services.h"
#include "qt/PlainMessageBox.h"

class QFileDialog;
class QWidget;

// "Text files|*.txt;*.log|All|*.*" as the dialogs write their filters, in Qt's form
// "Text files (*.txt *.log);;All (*.*)". A description without patterns is dropped; one that already
// ends with its patterns ("Project(*.vq)") names them once.
std::string QtFileFilter(const std::string& filter);

// Applies the options' title, filter, folder and default extension to a dialog (open: one or many
// existing files; save: asks before replacing).
void ConfigureFileDialog(QFileDialog& dialog, const platform::FileDialogOptions& options, bool save);

class TQtUiServices : public platform::UiServices {
 public:
  // `parent`: the window the boxes are centred on (may be null; may change with SetParentWindow).
  explicit TQtUiServices(QWidget* parent = nullptr);
  ~TQtUiServices() override;

  void SetParentWindow(QWidget* parent);

  int ShowMessage(const std::string& text, const std::string& caption, platform::MessageButtons buttons,
                  platform::MessageIcon icon) override;
  void PostMessage(const std::string& text, const std::string& caption, platform::MessageIcon icon) override;
  bool AskPassword(const std::string& caption, const std::string& prompt, std::string& password) override;
  bool ChooseOpenFiles(const platform::FileDialogOptions& options, std::vector<std::string>& files) override;
  bool ChooseSaveFile(const platform::FileDialogOptions& options, std::string& file) override;
  bool ChooseFolder(const std::string& title, const std::string& root, std::string& folder) override;

 private:
  MessageBoxShower previousShower_;
  // Runs `work` on the main thread and returns when it is done; false (nothing run) when the main
  // thread no longer takes requests.
  bool OnMainThread(const std::function<void()>& work);
  bool IsMainThread() const;

  QObject anchor_;  // lives on the main thread; posted boxes are queued to it
  QWidget* parent_ = nullptr;
  platform::MessageReceiver receiver_;
};
