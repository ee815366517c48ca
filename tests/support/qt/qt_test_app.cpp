#include "qt_test_app.h"

#include "qt/SkinWidgets.h"

#include <dlfcn.h>
#include <link.h>
#include <QAbstractButton>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QWebEnginePage>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <memory>

#include "qt/QtMessagePump.h"
#include "qt/WebMovieHost.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace {

// Closes the modal dialogs still open once the case's bound has passed, after a failure that says what
// was shown; armed again as each case starts. The timer belongs to the application and goes with it.
class ModalDialogBound : public ::testing::EmptyTestEventListener {
 public:
  ModalDialogBound() : timer_(new QTimer(QCoreApplication::instance())) {
    QObject::connect(timer_, &QTimer::timeout, [this] { Expired(); });
    Arm();
  }
  void OnTestStart(const ::testing::TestInfo&) override { Arm(); }
  void OnTestEnd(const ::testing::TestInfo&) override {
    if (timer_) timer_->stop();
  }

 private:
  void Arm() {
    if (!timer_) return;
    failed_ = false;
    const auto left = std::min<std::chrono::milliseconds::rep>(testenv::WaitTimeLeft().count(), INT_MAX);
    timer_->start(static_cast<int>(left));
  }
  void Expired() {
    timer_->setInterval(50);
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    if (!failed_) {
      failed_ = true;
      ADD_FAILURE() << "gave up at the test's bound on waiting, with a modal dialog open; shown:\n" << ShownState();
    }
    modal->close();
  }
  QPointer<QTimer> timer_;
  bool failed_ = false;
};

// Ends the application once every test has run, before the program exits. Qt WebEngine stops
// Chromium's threads only when the application object goes; left running into exit(), a compositor
// thread could still be at work while the libraries' data was torn down beneath it, and the program
// crashed after its tests had passed. The windows a test left open go first (a child window with
// its parent). No library is unloaded on the way (closing the X display unloads Mesa's driver): what
// they hold stays where LeakSanitizer looks at exit, as when the application lived to the end.
class EndApplicationAtProgramEnd : public ::testing::EmptyTestEventListener {
 public:
  void OnTestProgramEnd(const ::testing::UnitTest&) override {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return;
    KeepLoadedLibraries();
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
      if (!window->parentWidget()) windows.append(window);
    for (const QPointer<QWidget>& window : windows) delete window.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete application;
  }

 private:
  static void KeepLoadedLibraries() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
          if (info->dlpi_name && *info->dlpi_name) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
          return 0;
        },
        nullptr);
  }
};

}  // namespace

QApplication& TestApp() {
  static QApplication* app = [] {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Without a session bus address, D-Bus on an X server forks to start a bus of its own from whichever
    // thread connects first (Chromium's, in the web views); under AddressSanitizer that child can hang
    // before it runs anything, an allocator lock held by another thread at the fork, and keeps the
    // test's output open until ctest gives up. The tests need no session bus: an address that is never
    // there fails every connection at once. The programs the tests start inherit it.
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
      setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/turnleaf-test-session-bus", 1);
    static int argc = 1;
    static char* argv[] = {program_invocation_short_name, nullptr};
    PrepareWebEngine();
    auto* application = new QApplication(argc, argv);
    // Kept for the whole run: the thread's message queue outlives every test.
    static TQtMessagePump* pump = new TQtMessagePump;
    (void)pump;
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    listeners.Append(new EndApplicationAtProgramEnd);
    listeners.Append(new ModalDialogBound);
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

namespace {

// The events of one turn of the loop; objects given to deleteLater() go too (outside a running loop Qt
// would keep them forever).
void RunEventsOnce() {
  QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QThread::msleep(1);
}

}  // namespace

std::string ShownState() {
  std::string state;
  if (QWidget* modal = QApplication::activeModalWidget())
    state += std::string("modal dialog: ") + modal->metaObject()->className() + " \"" +
             modal->windowTitle().toStdString() + "\"\n";
  for (QWidget* widget : QApplication::allWidgets())
    if (auto* view = qobject_cast<TWebMovieHost*>(widget))
      state += "web view" + std::string(view->isVisible() ? "" : " (hidden)") + ": " + view->Activity() + "\n";
  return state;
}

::testing::AssertionResult RunEventsUntil(const std::function<bool()>& done, const std::string& what,
                                          std::source_location where) {
  while (!done()) {
    if (std::chrono::steady_clock::now() >= testenv::WaitDeadline()) {
      if (done()) break;
      const std::string file = fs::path(where.file_name()).filename().string();
      const std::string shown = ShownState();
      return ::testing::AssertionFailure()
             << "gave up at the test's bound on waiting, waiting for "
             << (what.empty() ? std::string("the condition") : what) << " (" << file << ":" << where.line() << ")"
             << (shown.empty() ? std::string("; no dialog or web view is shown") : "; shown:\n" + shown);
    }
    RunEventsOnce();
  }
  return ::testing::AssertionSuccess();
}

void RunEventsFor(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < milliseconds) RunEventsOnce();
}

QVariant ViewJs(TWebMovieHost& view, const QString& script, std::source_location where) {
  // Shared with the callback, which may still come after a wait that gave up.
  struct Answer {
    QVariant value;
    bool done = false;
  };
  auto answer = std::make_shared<Answer>();
  view.page()->runJavaScript(script, [answer](const QVariant& value) {
    answer->value = value;
    answer->done = true;
  });
  const auto answered =
      RunEventsUntil([&] { return answer->done; }, "the page's answer to " + script.left(200).toStdString(), where);
  if (!answered) ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << answered.message();
  return answer->value;
}

// LeakSanitizer's built-in suppressions for the Qt test programs: fontconfig and GLib, which Qt's
// offscreen platform loads, keep caches they never free, which would fail every test at exit; on an X
// server (the tests run under Xvfb) D-Bus keeps its connection's buffers too. Only those libraries are
// named, never our code. Defined beside TestApp() so every program that makes
// the application links it.
// Programs that show web pages add Qt WebEngine's library (web_engine_env.cpp).
extern "C" __attribute__((weak)) const char* TlWebEngineLeakSuppressions() { return ""; }

extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  static const std::string suppressions = std::string(
                                              "leak:libfontconfig.so\n"
                                              "leak:libglib-2.0.so\n"
                                              "leak:libdbus-1.so\n") +
                                          TlWebEngineLeakSuppressions();
  return suppressions.c_str();
}

std::vector<std::string> CutOffTexts(QWidget& root, bool shownOnly) {
  std::vector<std::string> cut;
  auto check = [&](QWidget* widget, const QString& text, int needed) {
    if (text.isEmpty() || needed <= widget->width()) return;
    cut.push_back(widget->objectName().toStdString() + ": \"" + text.toStdString() + "\" needs " +
                  std::to_string(needed) + " of " + std::to_string(widget->width()));
  };
  for (QWidget* widget : root.findChildren<QWidget*>()) {
    if (shownOnly && !widget->isVisible()) continue;
    // A shown control must lie inside its parent, or part of it is cut away.
    QWidget* parent = widget->parentWidget();
    if (widget->isVisible() && parent && !widget->isWindow() && !parent->objectName().startsWith("qt_") &&
        !widget->objectName().isEmpty() && !parent->rect().contains(widget->geometry()))
      cut.push_back(widget->objectName().toStdString() + ": outside its parent " + parent->objectName().toStdString());
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      if (!label->wordWrap() && !label->hasScaledContents() && label->pixmap().isNull())
        check(label, label->text(), label->fontMetrics().horizontalAdvance(label->text()) + label->margin() * 2);
    } else if (auto* skinned = qobject_cast<TBitmapButton*>(widget)) {
      // Its pictures stretch to any size: the caption, drawn centred without a frame, is what must fit.
      if (!skinned->text().isEmpty())
        check(skinned, skinned->text(), skinned->fontMetrics().horizontalAdvance(skinned->text()) + 8);
    } else if (auto* push = qobject_cast<QPushButton*>(widget)) {
      // The caption and the style's margins; the style's wish for 80 pixels is no cut of the text.
      if (!push->text().isEmpty())
        check(push, push->text(),
              std::min(push->sizeHint().width(),
                       push->fontMetrics().horizontalAdvance(push->text()) +
                           2 * (push->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, push) + 2)));
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      if (!button->text().isEmpty()) check(button, button->text(), button->sizeHint().width());
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
      check(group, group->title(), group->fontMetrics().horizontalAdvance(group->title()) + 16);
    }
  }
  return cut;
}
