#include "player/ExitGuard.h"

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>

namespace player {

namespace {

std::function<void()>* g_cleanup = nullptr;
std::thread::id g_mainThread;
std::atomic<bool> g_ran{false};
std::terminate_handler g_previousTerminate = nullptr;

void RunCleanup() {
  // Only the main thread may wait for the loader; on another thread the program is past saving.
  if (!g_cleanup || std::this_thread::get_id() != g_mainThread || g_ran.exchange(true)) return;
  try {
    (*g_cleanup)();
  } catch (...) {
  }
}

void OnExit() { RunCleanup(); }

QtMessageHandler g_previousHandler = nullptr;

// Qt's X11 platform says that the display is gone and then calls exit() at once. By then function-local
// statics made after the guard (the models' property tables, made when the loader first reads a book)
// would be destroyed before an exit handler of ours runs, under the still running loader; so the
// clean-up runs here, while everything is alive.
void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtDebugMsg && type != QtInfoMsg && message.contains(QLatin1String("X11 connection broke"))) RunCleanup();
  if (g_previousHandler) {
    g_previousHandler(type, context, message);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
  }
}

[[noreturn]] void OnTerminate() {
  RunCleanup();
  if (g_previousTerminate) g_previousTerminate();
  std::abort();
}

}  // namespace

TExitGuard::TExitGuard(std::function<void()> cleanup) {
  // Registered after every global of the program was made, so it runs before any of them is
  // destroyed.
  static std::once_flag registered;
  std::call_once(registered, [] { std::atexit(OnExit); });
  g_mainThread = std::this_thread::get_id();
  g_ran = false;
  g_cleanup = new std::function<void()>(std::move(cleanup));
  g_previousTerminate = std::set_terminate(OnTerminate);
  g_previousHandler = qInstallMessageHandler(OnQtMessage);
}

TExitGuard::~TExitGuard() {
  qInstallMessageHandler(g_previousHandler);
  std::set_terminate(g_previousTerminate);
  delete g_cleanup;
  g_cleanup = nullptr;
}

}  // namespace player
