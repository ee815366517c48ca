#pragma once
// The player's last line of defence for its temporary working folder. Some roads out of the program
// skip every destructor: Qt's X11 platform calls exit() when the display connection is lost (a
// logout, a killed X server), and an exception that escapes the event loop ends in std::terminate.
// On those roads the loader thread would go on writing while the globals it uses are destroyed, and
// the folder would stay behind. A guard runs its clean-up once on them, on the main thread: when Qt
// reports the lost X11 connection (just before its exit()), at exit() otherwise, and in
// std::terminate. The window's Cleanup stops the loader and deletes the folder.
#include <functional>

namespace player {

class TExitGuard {
 public:
  // Create on the main thread, after everything the clean-up uses; one at a time.
  explicit TExitGuard(std::function<void()> cleanup);
  // The normal road: the clean-up is no longer needed (the window does it itself).
  ~TExitGuard();
  TExitGuard(const TExitGuard&) = delete;
  TExitGuard& operator=(const TExitGuard&) = delete;
};

}  // namespace player
