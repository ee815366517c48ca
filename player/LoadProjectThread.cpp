#include "player/LoadProjectThread.h"

#include <exception>

#include "model/NymLog.h"
#include "model/QBProjects.h"

namespace player {

TLoadProjectThread::TLoadProjectThread(platform::MessageTarget window, std::string containerFile)
    : window_(window), containerFile_(std::move(containerFile)), opener_(window) {
  opener_.UsePlayerDefaults = true;
}

TLoadProjectThread::~TLoadProjectThread() {
  // Execute() uses opener_, which goes before the base class waits.
  Cancel();
  Stop();
}

void TLoadProjectThread::Cancel() {
  Terminate();
  opener_.SetCancel(true);
}

std::string TLoadProjectThread::PreloaderName() const {
  return opener_.Project ? opener_.Project->preloader().filename : std::string();
}

void TLoadProjectThread::Execute() {
  try {
    opener_.Open(containerFile_);
    if (Terminated()) return;
    opener_.SplitAll();
  } catch (const std::exception& error) {
    WriteLog(std::string("[TLoadProjectThread.Execute]: Error:") + error.what());
    if (Terminated()) return;
    const std::string reason = error.what();  // alive until the window has handled the message
    platform::Send(window_, WM_LOAD_FAILED, 0, reinterpret_cast<intptr_t>(reason.c_str()));
  }
}

}  // namespace player
