#pragma once
// Ends the player when the window system destroys its window from outside (a window manager or
// another program destroying it, not asking it to close). Qt reports no close then, and the program
// would run on without a window and keep its temporary folder; the watch closes the window as the
// user would, so the program ends and cleans up. Only X11 reports this; other platforms see nothing.
#include <QAbstractNativeEventFilter>
#include <functional>

class QWidget;

namespace player {

class TWindowGoneWatch : public QAbstractNativeEventFilter {
 public:
  // onGone runs in the event loop, once, after `window`'s native window was destroyed.
  TWindowGoneWatch(QWidget& window, std::function<void()> onGone);
  ~TWindowGoneWatch() override;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  QWidget& window_;
  std::function<void()> onGone_;
  bool reported_ = false;
};

}  // namespace player
