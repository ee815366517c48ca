#pragma once
// The player's loader: unpacks the book appended to the player's own program file into the
// temporary working folder (whose folders the window has made) and reports to the window by sent
// messages: WM_LOAD_TITLE, WM_LOAD_PROGRESS and WM_LOAD_DONE from the container reader, and
// WM_LOAD_FAILED with the reason when the file carries no book or it cannot be read.
//
// Created suspended by the window and freed by it. Before the window deletes the working folder it
// closes its message target (so a send in progress returns at once), calls Cancel() and waits.
#include <memory>
#include <string>

#include "model/AppMessages.h"
#include "model/ProjectOpener.h"
#include "platform/messages.h"
#include "platform/thread.h"

namespace player {

class TLoadProjectThread : public platform::Thread {
 public:
  TLoadProjectThread(platform::MessageTarget window, std::string containerFile);
  ~TLoadProjectThread() override;

  // From the window's thread: stop at the reader's next check point.
  void Cancel();
  // The look settings' preloader name; read while the thread waits for the window (at "load done")
  // or after it ended.
  std::string PreloaderName() const;

 protected:
  void Execute() override;

 private:
  platform::MessageTarget window_;
  std::string containerFile_;
  TProjectOpener opener_;
};

}  // namespace player
