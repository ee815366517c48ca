#pragma once
// Ends the player the orderly way when the system asks it to stop: SIGTERM (what screen lockers and
// session managers send to a screensaver), SIGINT and SIGHUP close the window, so the loader is
// stopped and the temporary working folder deleted as on any other close. The signal handler only
// writes a byte to a pipe; the window is closed from the event loop.
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace player {

class TSignalCloser : public QObject {
 public:
  // One per process, on the main thread after the QApplication; onSignal runs in the event loop.
  explicit TSignalCloser(std::function<void()> onSignal, QObject* parent = nullptr);
  ~TSignalCloser() override;

 private:
  void Handle();

  std::function<void()> onSignal_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace player
