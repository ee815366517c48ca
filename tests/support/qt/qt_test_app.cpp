#include "qt_test_app.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <cerrno>
#include <cstdlib>

#include "qt/QtMessagePump.h"
#include "test_env.h"

namespace fs = std::filesystem;

QApplication& TestApp() {
  static QApplication* app = [] {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char* argv[] = {program_invocation_short_name, nullptr};
    auto* application = new QApplication(argc, argv);
    // Kept for the whole run: the thread's message queue outlives every test.
    static TQtMessagePump* pump = new TQtMessagePump;
    (void)pump;
    return application;
  }();
  return *app;
}

void StageSkinIntoHome() {
  const fs::path from = testenv::StageDir() / "skin" / "en" / "common";
  const fs::path to = testenv::Home() / "skin" / "en" / "common";
  fs::create_directories(to);
  fs::copy(from, to, fs::copy_options::overwrite_existing | fs::copy_options::recursive);
}

bool RunEventsUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > 60000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Outside a running loop Qt would keep deleteLater() objects forever.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::msleep(1);
  }
  return true;
}

// LeakSanitizer's built-in suppressions for the Qt test programs: fontconfig and GLib, which Qt's
// offscreen platform loads, keep caches they never free, which would fail every test at exit. Only
// those libraries are named, never our code. Defined beside TestApp() so every program that makes
// the application links it.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libglib-2.0.so\n";
}
