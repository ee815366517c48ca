#pragma once
// The update window "Update Center": downloads update.ini and whatsnew.xml in a TDownloadThread,
// shows the news and, when the published version is newer than the program's own, offers
// "Download Now". The automatic check at start keeps it hidden and tells the main window (its notify
// window) the result; the help menu shows it, and its show handler starts a check.
//
// Freeing the window stops its download thread and waits for it (handling what the thread sends
// meanwhile) before anything of the window goes, so a check still under way never reports to a
// freed window.
#include <memory>
#include <string>

#include "platform/messages.h"
#include "qt/MessageWindow.h"
#include "ui/frmBase.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QStackedWidget;
class TBitmapButton;
class TDownloadThread;

class TUpdateForm : public TBaseForm {
  Q_OBJECT
 public:
  explicit TUpdateForm(QWidget* parent = nullptr);
  ~TUpdateForm() override;

  // The window told about each finished check (WM_DOWNLOAD_DONE, lParam 1 when newer); none (null)
  // when the user opened the window.
  void SetNotifyWindow(platform::MessageTarget window) { notify_ = std::move(window); }
  // Starts a check (a check still running is stopped first).
  void StartCheck();
  // Stops a running check and waits for its thread.
  void StopCheck();
  bool Checking() const { return thread_ != nullptr; }

  QLabel* lbCurVer;
  QLabel* lblCurVerNum;
  QLabel* lblNewVersion;
  QLabel* lblDownloadNow;
  QLabel* lblVersion;  // the downloaded version, never shown
  QStackedWidget* PcUpdate;
  QWidget* tsConnecting;
  QLabel* lblConnecting;
  QProgressBar* pbDownload;
  QWidget* tsVerInfo;
  QPlainTextEdit* mmVerInfo;
  QCheckBox* cbxCheckUpdate;
  TBitmapButton* BtnOK;
  TBitmapButton* BtnCancel;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  intptr_t WMDownloadBegin(intptr_t wParam, intptr_t lParam);
  intptr_t WMDownloadProgress(intptr_t wParam, intptr_t lParam);
  intptr_t WMDownloadFileDone(intptr_t wParam, intptr_t lParam);
  intptr_t WMDownloadDone(intptr_t wParam, intptr_t lParam);
  void CbxCheckUpdateClick();

  std::unique_ptr<TMessageWindow> messages_;
  platform::MessageTarget notify_;
  std::unique_ptr<TDownloadThread> thread_;
  std::string ownVersion_;
};

// The automatic check at start: when data.cfg allows it, makes the (hidden) update window when there is
// none, makes `notify` its notify window and starts a check.
void StartUpdateCheck(std::unique_ptr<TUpdateForm>& updateForm, platform::MessageTarget notify);
