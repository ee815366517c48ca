#include "player_test_app.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <cstdlib>

#include "ui/QtMessagePump.h"

QApplication& PlayerTestApp() {
  static QApplication* app = [] {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "test_player";
    static char* argv[] = {name, nullptr};
    auto* application = new QApplication(argc, argv);
    // Kept for the whole run: the thread's message queue outlives every test.
    static TQtMessagePump* pump = new TQtMessagePump;
    (void)pump;
    return application;
  }();
  return *app;
}

bool RunEventsUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > 60000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::msleep(1);
  }
  return true;
}

// LeakSanitizer's suppressions for this test program: fontconfig and GLib keep caches they never
// free, which Qt's offscreen platform loads. Only those libraries are named, never our code.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libglib-2.0.so\n";
}
