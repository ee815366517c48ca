#include "player/MainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "model/AppMessages.h"
#include "model/FlashParamParser.h"
#include "model/NymLog.h"
#include "model/uPathGetter.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "player/LoadProjectThread.h"
#include "player/PlayerStart.h"
#include "player/PlayerTestSwitch.h"
#include "player/ReaderFiles.h"
#include "player/ScreenSaverFilter.h"
#include "qt/PlainMessageBox.h"
#include "qt/ShockwaveEx.h"

namespace player {

namespace {

constexpr int kPlayWidth = 900;
constexpr int kPlayHeight = 600;
constexpr uint16_t kVirtualEscape = 27;

QString Q(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

void LogApplicationError(const std::string& message) {
  if (AppLog) AppLog->Log("[Application]: Error:" + message);
}

}  // namespace

TMainForm::TMainForm(std::string containerFile, std::string exePath, std::vector<std::string> args, QWidget* parent)
    : QWidget(parent), containerFile_(std::move(containerFile)), exePath_(std::move(exePath)), args_(std::move(args)) {
  setObjectName("MainForm");
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  setAutoFillBackground(true);
  setFont(QFont("Tahoma", 8));
  setMouseTracking(true);
  resize(152, 20);

  SWF = new TShockwaveFlashEx(this);
  SWF->setObjectName("SWF");
  pmMenu = new QMenu(this);
  miFullscreen = pmMenu->addAction("Fullscreen");
  miExit = pmMenu->addAction("Exit");
  connect(miFullscreen, &QAction::triggered, this, [this] { miFullscreenClick(); });
  connect(miExit, &QAction::triggered, this, [this] { miExitClick(); });
  SWF->SetPopupMenu(pmMenu);
  SWF->OnFlashCall = [this](const std::string& request) { SWFFlashCall(request); };
  // Key preview: the window sees the movie's keys first, on the control and inside its web page.
  SWF->installEventFilter(this);
  SWF->OnKeyDown = [this](uint16_t& key, TShiftState) {
    if (key == kVirtualEscape && FormKeyDown(Qt::Key_Escape)) key = 0;
  };

  Pnl = new QWidget(this);
  Pnl->setObjectName("Pnl");
  Pnl->setPalette(palette);
  Pnl->setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(Pnl);
  layout->setContentsMargins(0, 0, 0, 0);
  pb = new QProgressBar(Pnl);
  pb->setObjectName("pb");
  pb->setRange(0, 100);
  pb->setValue(0);
  pb->setTextVisible(false);
  layout->addWidget(pb);
  Pnl->raise();

  messages_.On(WM_LOAD_PROGRESS, this, &TMainForm::WMLoadProgress);
  messages_.On(WM_LOAD_DONE, this, &TMainForm::WMLoadDone);
  messages_.On(WM_LOAD_TITLE, this, &TMainForm::WMLoadTitle);
  messages_.On(WM_LOAD_FAILED, this, &TMainForm::WMLoadFailed);
}

TMainForm::~TMainForm() { Cleanup(); }

// ---- start ------------------------------------------------------------------------------------

void TMainForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_) return;
  shown_ = true;
  CentreOnScreen();
  try {
    FormShow();
  } catch (const std::exception& error) {
    LogApplicationError(error.what());
    LoadFailed(error.what());
  }
}

void TMainForm::FormShow() {
  // The working folder W: a new GUID-named folder in the temporary folder, for this user only.
  workFolder_ = EnterTempWorkFolderMode().string();
  CreateWorkFolders();
  if (!AppLog) {
    // The player's log always starts fresh in its own working folder; no other logs are touched.
    const std::string F = GetBookFilesFolder(GetWorkFolder(true));
    const auto folder = platform::ToNativePath(F + "Log\\");
    platform::ForceDirectories(folder);
    if (platform::DirectoryExists(folder)) {
      ownLog_ = std::make_unique<TNymLog>(folder / "log1.txt");
      AppLog = ownLog_.get();
    }
  }
  loader_ = std::make_unique<TLoadProjectThread>(messages_.Target(), containerFile_);
  loader_->Resume();
}

void TMainForm::CreateWorkFolders() {
  const std::string W = GetWorkFolder(true);
  const std::string F = GetBookFilesFolder(W);
  const std::string folders[] = {W,
                                 F,
                                 F + "js",
                                 F + "res\\",
                                 F + "res\\downloads\\",
                                 F + "res\\navbar\\",
                                 F + "res\\navbtn\\",
                                 F + "res\\other\\",
                                 F + "res\\pages\\",
                                 F + "res\\thumbnails\\",
                                 F + "res\\mobile\\",
                                 F + "res\\sounds\\",
                                 F + "res\\languages\\"};
  for (const std::string& folder : folders) {
    const auto native = platform::ToNativePath(folder);
    if (!platform::DirectoryExists(native) && !platform::ForceDirectories(native))
      throw platform::IOError("Cannot create the folder \"" + native.string() + "\"");
  }
}

// ---- the loader's messages --------------------------------------------------------------------

intptr_t TMainForm::WMLoadProgress(intptr_t wParam, intptr_t lParam) {
  if (lParam != 0) pb->setValue(static_cast<int>(wParam * 100 / lParam));
  if (!progressSeen_) {
    progressSeen_ = true;
    if (TestCloseSwitch() == TTestClose::DuringLoad) CloseLater();
  }
  return 0;
}

intptr_t TMainForm::WMLoadTitle(intptr_t, intptr_t lParam) {
  const char* title = reinterpret_cast<const char*>(lParam);
  const std::string text = title ? title : "";
  setWindowTitle(Q(text));
  TestReport("title", text);
  return 0;
}

intptr_t TMainForm::WMLoadDone(intptr_t, intptr_t) {
  if (closeRequested_) return 0;
  try {
    SetWindowAlpha(0);
    Pnl->hide();
    resize(kPlayWidth, kPlayHeight);
    StartPlayback();
    SetWindowAlpha(255);
  } catch (const std::exception& error) {
    LogApplicationError(error.what());
    LoadFailed(error.what());
  }
  return 0;
}

intptr_t TMainForm::WMLoadFailed(intptr_t, intptr_t lParam) {
  const char* reason = reinterpret_cast<const char*>(lParam);
  LoadFailed(reason ? reason : "");
  return 0;
}

void TMainForm::LoadFailed(const std::string& reason) {
  if (failed_) return;
  failed_ = true;
  TestReport("error", reason);
  if (TestCloseSwitch() != TTestClose::Off || closeRequested_) {
    CloseLater();
    return;
  }
  // Shown from the event loop, not from inside the loader's message: the loader goes on to its end
  // while the box is up, and the window closes with the box.
  QMessageBox* box =
      NewPlainMessageBox(QMessageBox::Warning, windowTitle().isEmpty() ? QString("TurnleafPlayer") : windowTitle(),
                         "This program carries no book that can be played.\n\n" + Q(reason), QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  connect(box, &QMessageBox::finished, this, [this] { close(); });
  box->open();
}

// ---- playback ---------------------------------------------------------------------------------

void TMainForm::StartPlayback() {
  // The reader's own files and the book's texts as the reader reads them from disk; the book's data
  // tells the reader whether a preloader picture is there, so the picture comes first.
  if (loader_) WritePreloaderPicture(GetBookFilesFolder(GetWorkFolder(true)), loader_->PreloaderName());
  PrepareBookForReader(GetBookFilesFolder(GetWorkFolder(true)));
  SWF->SetMovie(GetWorkBookSWF(true));
  SWF->Activate();
  if (!IsScreenSaverFile(exePath_)) {
    miFullscreenClick();
  } else if (IsScreenSaverArgument(args_)) {
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    savedCursor_ = QCursor::pos();
    miFullscreenClick();
    screenSaverFilter_ = new TScreenSaverFilter(
        savedCursor_, [this] { CloseLater(); }, this);
    qApp->installEventFilter(screenSaverFilter_);
    QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    cursorHidden_ = true;
  }
  playing_ = true;
  TestReport("playing", workFolder_);
  if (TestCloseSwitch() == TTestClose::AfterStart) CloseLater();
}

void TMainForm::SetWindowAlpha(int Alpha) {
  // Platforms without window opacity (the offscreen one) only warn about it, so they are spared.
  if (QGuiApplication::platformName() == "offscreen") return;
  setWindowOpacity(std::clamp(Alpha, 0, 255) / 255.0);
}

void TMainForm::CentreOnScreen() {
  const QScreen* screen = this->screen();
  if (!screen) return;
  const QRect area = screen->geometry();
  move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

void TMainForm::miFullscreenClick() {
  if (!isFullScreen()) {
    showFullScreen();
  } else {
    showNormal();
    resize(kPlayWidth, kPlayHeight);
    CentreOnScreen();
  }
}

void TMainForm::miExitClick() { close(); }

void TMainForm::SWFFlashCall(const std::string& Request) {
  if (Request.find("function(") != std::string::npos) return;
  TFlashParamParser parser(Request);
  if (parser.GetFunctionName() == "fullscreen_error") miFullscreenClick();
  if (parser.GetFunctionName() == "onPageChange" && !parser.Params.empty()) TestReport("page", parser.Params[0]);
}

// ---- keys, layout, close ----------------------------------------------------------------------

bool TMainForm::FormKeyDown(int key) {
  if (key == Qt::Key_Escape && isFullScreen()) {
    miFullscreenClick();
    return true;
  }
  return false;
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
  if (!FormKeyDown(event->key())) QWidget::keyPressEvent(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == SWF && event->type() == QEvent::KeyPress) return FormKeyDown(static_cast<QKeyEvent*>(event)->key());
  return QWidget::eventFilter(watched, event);
}

void TMainForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  SWF->setGeometry(rect());
  Pnl->setGeometry(rect());
}

void TMainForm::CloseLater() {
  closeRequested_ = true;
  QTimer::singleShot(0, this, [this] { close(); });
}

void TMainForm::closeEvent(QCloseEvent* event) {
  closeRequested_ = true;
  if (screenSaverFilter_) {
    qApp->removeEventFilter(screenSaverFilter_);
    delete screenSaverFilter_;
    screenSaverFilter_ = nullptr;
  }
  if (cursorHidden_) {
    QGuiApplication::restoreOverrideCursor();
    cursorHidden_ = false;
  }
  event->accept();
}

void TMainForm::Cleanup() {
  // The loader first: no message reaches the window any more and a send in progress returns at once;
  // the reader stops at its next check point and is waited for. Only then is its folder deleted.
  messages_.Close();
  if (loader_) {
    loader_->Cancel();
    loader_->WaitFor();
    loader_.reset();
  }
  if (ownLog_) {
    if (AppLog == ownLog_.get()) AppLog = nullptr;
    ownLog_.reset();
  }
  if (!workFolder_.empty()) {
    if (!DeleteTempWorkFolder())
      WriteLog("The working folder \"" + platform::ToSlashes(workFolder_) + "\" could not be deleted");
    workFolder_.clear();
    InitializePathGetter();
    TestReport("closed", "");
  }
}

}  // namespace player
