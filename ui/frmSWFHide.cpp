#include "ui/frmSWFHide.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "model/GDIUtils.h"
#include "model/SWFStreamReader.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "qt/MoviePage.h"
#include "qt/ShockwaveEx.h"

namespace {
// Private to this window: "run the function at lParam on the main thread".
constexpr int kRunOnMainThread = 1024 + 2090;
}  // namespace

class TSWFHideForm::TMarshal : public ISWFCapture {
 public:
  TMarshal(TSWFHideForm& form, platform::MessageTarget target) : form_(form), target_(std::move(target)) {}
  void LoadMovie(const std::string& Path) override {
    Run([&] { form_.LoadMovie(Path); });
  }
  bool CaptureFrame(const std::string& ImageFile, int Frame) override {
    // The worker waits for the movie and then for its frame, asking the main thread between naps: a
    // wait inside a handler of the main thread (a nested event loop) can hold up the web engine's load
    // for as long as it lasts.
    int bound = 0;
    Run([&] { bound = form_.WaitMilliseconds; });
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound);
    const auto waitFor = [&](bool (TSWFHideForm::*done)() const) {
      bool ready = false;
      Run([&] { ready = (form_.*done)(); });
      while (!ready && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Run([&] { ready = (form_.*done)(); });
      }
      bool drawn = false;
      Run([&] { drawn = form_.SWF->LoadError().empty(); });
      return ready && drawn;  // else the movie could not be drawn
    };
    if (!waitFor(&TSWFHideForm::MovieReady)) return false;
    Run([&] { form_.ShowFrame(Frame); });
    if (!waitFor(&TSWFHideForm::FrameShown)) return false;
    Run([&] { form_.SaveFrame(ImageFile); });
    return true;
  }

 private:
  void Run(const std::function<void()>& call) {
    std::function<void()> wrapped = call;
    platform::Send(target_, kRunOnMainThread, 0, reinterpret_cast<intptr_t>(&wrapped));
  }
  TSWFHideForm& form_;
  platform::MessageTarget target_;
};

TSWFHideForm::TSWFHideForm() : TBaseForm("TSWFHideForm") {
  setWindowTitle(QStringLiteral("SWFHideForm"));
  setStyleSheet(QStringLiteral("background-color: teal;"));
  SWF = new TShockwaveFlashEx(this);
  SWF->setObjectName(QStringLiteral("SWF"));
  SWF->setGeometry(8, 8, 353, 297);
  SWF->OnReadyStateChange = [this](int state) { SWFReadyStateChange(state); };
  window_.On(kRunOnMainThread, [](intptr_t, intptr_t l) -> intptr_t {
    (*reinterpret_cast<std::function<void()>*>(l))();
    return 1;
  });
  capture_ = std::make_unique<TMarshal>(*this, window_.Target());
  resize(376, 316);
  FormCreate();
}

TSWFHideForm::~TSWFHideForm() { window_.Close(); }

void TSWFHideForm::FormCreate() {
  // Shown but never seen: the control paints only while its window is shown.
  setWindowOpacity(0.0);
  setAttribute(Qt::WA_ShowWithoutActivating);
}

void TSWFHideForm::SWFReadyStateChange(int NewState) { Loaded = NewState == 4; }

void TSWFHideForm::LoadMovie(const std::string& Path) {
  Loaded = false;
  MoviePath = Path;
  // The control takes the movie's stage size (a huge stage fitted into 2000 x 2000), so that the
  // captured frame is the movie's picture at its own size.
  if (!IsUnloadMovie(Path)) {
    try {
      TSWFStreamReader header;
      header.LoadHeaderFromFile(platform::ToNativePath(Path).string());
      int w = header.Loaded() ? header.GetWidth() : 0, h = header.Loaded() ? header.GetHeight() : 0;
      if (w > 0 && h > 0) {
        const double scale = std::min(1.0, 2000.0 / std::max(w, h));
        w = std::max(1, static_cast<int>(w * scale));
        h = std::max(1, static_cast<int>(h * scale));
        SWF->setGeometry(8, 8, w, h);
        resize(std::max(376, w + 16), std::max(316, h + 16));
      }
    } catch (const std::exception&) {
      // the control reports the file itself
    }
  }
  SWF->SetMovie(Path);
  SWF->LoadMovie(0, Path);
}

bool TSWFHideForm::CaptureFrame(const std::string& ImageFile, int Frame) {
  QElapsedTimer timer;
  timer.start();
  // The control needs the main thread's events to load the movie, and to show another frame of it.
  // This wait runs inside a handler deep in the event loop, where objects Qt deletes later stay: the
  // web view does not load its next page until what its last page left is gone, so they go here.
  const auto waitUntil = [&](const auto& done) {
    while (!done()) {
      if (timer.elapsed() > WaitMilliseconds) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QThread::msleep(10);
    }
    return SWF->LoadError().empty();  // else the movie could not be drawn
  };
  if (!waitUntil([&] { return MovieReady(); })) return false;
  ShowFrame(Frame);
  if (!waitUntil([&] { return FrameShown(); })) return false;
  SaveFrame(ImageFile);
  return true;
}

bool TSWFHideForm::MovieReady() const { return SWF->TotalFrames() > 0 && (Loaded || SWF->ReadyState() == 4); }

// The import counts frames from 1 (frame 10, or the last of a shorter movie); the control's GotoFrame
// counts them from 0.
void TSWFHideForm::ShowFrame(int Frame) { SWF->GotoFrame(std::max(1, std::min(Frame, SWF->TotalFrames())) - 1); }

bool TSWFHideForm::FrameShown() const { return SWF->ReadyState() == 4; }

void TSWFHideForm::SaveFrame(const std::string& ImageFile) {
  const platform::Bitmap bitmap = SWF->PaintToBitmap();
  if (platform::AsciiLowerCase(platform::ExtractFileExt(ImageFile)) == ".bmp") {
    SaveGPImage(bitmap, ImageFile);
    return;
  }
  const std::string bmp = platform::ChangeFileExt(ImageFile, ".bmp");
  SaveGPImage(bitmap, bmp);
  try {
    ResizeImage(bmp, ImageFile, 0, 0, 0);
  } catch (...) {
    platform::DeleteFileAt(platform::ToNativePath(bmp));
    throw;
  }
  platform::DeleteFileAt(platform::ToNativePath(bmp));
}

ISWFCapture& TSWFHideForm::Capture() { return *capture_; }
