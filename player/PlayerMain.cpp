// TurnleafPlayer: plays the book appended to its own file. Published as a book program it plays at
// once; renamed to ".scr" it is a screensaver that plays only when started with "/S" and only once
// at a time.
#include <QApplication>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "model/NymLog.h"
#include "model/uPathGetter.h"
#include "platform/program_folder.h"
#include "player/ExitGuard.h"
#include "player/MainForm.h"
#include "player/PlayerStart.h"
#include "player/ScreenSaverLock.h"
#include "player/SignalCloser.h"
#include "player/WindowGoneWatch.h"
#include "qt/QtMessagePump.h"
#include "qt/WebMovieHost.h"

namespace {

int RunPlayer(int argc, char** argv, const std::string& exePath, const std::vector<std::string>& args) {
  PrepareWebEngine();
  QApplication application(argc, argv);
  TQtMessagePump pump;
  InitializePathGetter();
  int result = 0;
  {
    player::TMainForm form(exePath, exePath, args);
    player::TSignalCloser stopper([&form] { form.close(); });
    player::TExitGuard guard([&form] { form.Cleanup(); });
    player::TWindowGoneWatch gone(form, [&form] { form.close(); });
    form.show();
    result = application.exec();
    form.Cleanup();
    if (form.Failed() && result == 0) result = 1;
  }
  FinalizePathGetter();
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::string exePath;
  try {
    exePath = platform::ExecutablePath().string();
  } catch (const std::exception&) {
    exePath = argc > 0 ? argv[0] : "";
  }

  // Decided before any window system is touched, so the screen-saver settings' configure and
  // preview starts end at once even without a display.
  const player::TStartMode mode = player::DecideStart(exePath, args);
  if (mode == player::TStartMode::Quit) return 0;
  player::TScreenSaverLock lock;
  if (mode == player::TStartMode::ScreenSaver && !lock.Acquire()) return 0;

  try {
    return RunPlayer(argc, argv, exePath, args);
  } catch (const std::exception& error) {
    if (AppLog) AppLog->Log(std::string("[Application]: Error:") + error.what());
    std::fprintf(stderr, "TurnleafPlayer: %s\n", error.what());
    return 1;
  }
}
