#pragma once
// The player's window. Shown small with a progress bar while the loader unpacks the book appended to
// the player's own file into a new temporary working folder; then it plays the book's "book.swf"
// full screen (as a screensaver: on top, cursor hidden, ended by a key, a click or a real mouse
// move). Closing it stops the loader and deletes the working folder.
//
// Lives on the Qt main thread; needs a TQtMessagePump there for the loader's messages.
#include <QPoint>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "qt/MessageWindow.h"

class QAction;
class QMenu;
class QProgressBar;
class TNymLog;
class TShockwaveFlashEx;

namespace player {

class TLoadProjectThread;
class TScreenSaverFilter;

class TMainForm : public QWidget {
 public:
  // containerFile: the file the book is appended to (the program's own file); exePath: the program's
  // own file name, whose extension tells a screensaver; args: the command line after the program.
  TMainForm(std::string containerFile, std::string exePath, std::vector<std::string> args, QWidget* parent = nullptr);
  // Stops the loader, then deletes the working folder.
  ~TMainForm() override;

  // The window's parts, as the window designer names them.
  TShockwaveFlashEx* SWF = nullptr;
  QWidget* Pnl = nullptr;
  QProgressBar* pb = nullptr;
  QMenu* pmMenu = nullptr;
  QAction* miFullscreen = nullptr;
  QAction* miExit = nullptr;

  void CreateWorkFolders();
  void StartPlayback();
  void SetWindowAlpha(int Alpha);
  // Full screen on and off (the popup's "Fullscreen", Esc, the movie's "fullscreen_error").
  void miFullscreenClick();
  void miExitClick();
  void SWFFlashCall(const std::string& Request);

  // State, for the program block and the tests.
  bool Playing() const { return playing_; }
  // The load failed (no book in the file, a damaged book, no working folder): the program ends with 1.
  bool Failed() const { return failed_; }
  bool InScreenSaverMode() const { return screenSaverFilter_ != nullptr; }
  // The native working folder W; empty before the window was shown and after cleanup.
  std::string WorkFolder() const { return workFolder_; }
  // Stops the loader and deletes the working folder now (the destructor does it otherwise).
  void Cleanup();

 protected:
  void showEvent(QShowEvent* event) override;    // FormShow, on the first show
  void closeEvent(QCloseEvent* event) override;  // FormClose
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;  // FormKeyDown
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormShow();
  bool FormKeyDown(int key);
  intptr_t WMLoadProgress(intptr_t wParam, intptr_t lParam);
  intptr_t WMLoadDone(intptr_t wParam, intptr_t lParam);
  intptr_t WMLoadTitle(intptr_t wParam, intptr_t lParam);
  intptr_t WMLoadFailed(intptr_t wParam, intptr_t lParam);
  void LoadFailed(const std::string& reason);
  void CloseLater();
  void CentreOnScreen();

  std::string containerFile_;
  std::string exePath_;
  std::vector<std::string> args_;
  TMessageWindow messages_;
  std::unique_ptr<TLoadProjectThread> loader_;
  std::unique_ptr<TNymLog> ownLog_;
  TScreenSaverFilter* screenSaverFilter_ = nullptr;
  QPoint savedCursor_;
  bool cursorHidden_ = false;
  bool shown_ = false;
  bool playing_ = false;
  bool failed_ = false;
  bool closeRequested_ = false;
  bool progressSeen_ = false;
  std::string workFolder_;
};

}  // namespace player
