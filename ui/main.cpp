// TurnleafMaker: the authoring program's program block. One instance per user and program folder: a
// later start hands its arguments (project files) to the running window and ends. Otherwise it
// writes the system information to the log, loads the UI language, shows the About window as the
// splash screen while the main window is made, and runs until the main window closes.
#include <QScreen>
#include <QTimer>
#include <chrono>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "model/NymLog.h"
#include "model/SysInfoUtils.h"
#include "model/UILang.h"
#include "model/uPathGetter.h"
#include "pdf/render/VellixRenderServices.h"
#include "pdf/render/image/Jpeg2000ImageFormat.h"
#include "platform/program_folder.h"
#include "platform/ui_services.h"
#include "qt/QtMessagePump.h"
#include "qt/WebMovieHost.h"
#include "ui/MainForm.h"
#include "ui/MakerApplication.h"
#include "ui/MakerStart.h"
#include "ui/QtUiServices.h"
#include "ui/SingleInstance.h"
#include "ui/logic/InstanceChannel.h"
#include "ui/logic/SystemInfoBlock.h"

namespace {

std::filesystem::path CurrentFolder() {
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::current_path(ec);
  return ec ? std::filesystem::path("/") : folder;
}

std::string ExecutableFile(const char* argv0) {
  try {
    return platform::ExecutablePath().string();
  } catch (const std::exception&) {
    return argv0 ? argv0 : "";
  }
}

int RunProgram(int argc, char** argv, TInstanceLock& lock, const std::vector<std::string>& args) {
  PrepareWebEngine();
  TMakerApplication application(argc, argv);
  TQtMessagePump pump;
  TQtUiServices uiServices;
  platform::SetUi(&uiServices);
  int result = 0;
  try {
    if (QScreen* screen = QGuiApplication::primaryScreen())
      SetScreenSize(screen->geometry().width(), screen->geometry().height());
    LogSystemInfo(ExecutableFile(argc > 0 ? argv[0] : nullptr));
    InitializeUILanguage(UILanguageIndexFile());
    TInstanceServer server(lock.TakeSocket());

    auto mainForm = CreateMainWindowUnderSplash();
    uiServices.SetParentWindow(mainForm.get());

    mainForm->OnClosed = [] { QCoreApplication::quit(); };
    mainForm->show();
    TMainForm* window = mainForm.get();
    server.SetReceiver([window](const std::vector<std::string>& forwarded) { window->ReceiveCommandLine(forwarded); });
    if (!args.empty()) {
      const std::vector<std::string> own = AbsoluteArguments(args, CurrentFolder());
      QTimer::singleShot(0, window, [window, own] { window->ReceiveCommandLine(own); });
    }
    result = application.exec();
    server.SetReceiver({});
    uiServices.SetParentWindow(nullptr);
    mainForm.reset();
  } catch (const std::exception& error) {
    WriteLog(std::string("[Application]: Error:") + error.what());
    ShowApplicationError(error.what());
    result = 1;
  }
  platform::SetUi(nullptr);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  InstallVellixRenderServices();
  const TJpeg2000ImageFormatRegistration jpeg2000([](const std::string& line) { WriteLog("[ImageLoader]: " + line); });
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const std::string name = InstanceName(platform::ProgramFolder());
  TInstanceLock lock(name);
  bool first = true;
  try {
    first = lock.Acquire();
  } catch (const std::exception&) {
    first = true;  // no socket at all: the program runs without single-instance protection
  }
  bool foreignHolder = false;
  if (!first) {
    // Nothing else is set up and no window is shown; a start without arguments sends nothing. The name
    // held by another user's process is no running TurnleafMaker of ours: this start then runs on its
    // own, without single-instance protection.
    const auto timeout = std::chrono::milliseconds(1500);
    if (args.empty()) {
      foreignHolder = !HolderIsThisUser(name, timeout);
    } else {
      foreignHolder =
          SendToFirstInstance(name, AbsoluteArguments(args, CurrentFolder()), timeout) == TForwardResult::ForeignHolder;
    }
    if (!foreignHolder) return 0;
  }

  InitializeAppLog();
  if (foreignHolder) WriteLog("[Application]: the instance name " + name + " is held by another user");
  InitializePathGetter();
  const int result = RunProgram(argc, argv, lock, args);
  FinalizeUILanguage();
  FinalizePathGetter();
  FinalizeAppLog();
  return result;
}
