#pragma once
// What ends the player's screensaver run: watches every event of the application and asks the window
// to close on a key pressed or released (system keys included), on the left, right or middle mouse
// button pressed, and on a mouse move to a point whose x and y both differ from where the cursor was
// when the screensaver started (so a nudge along one axis, or the move event a window manager sends
// on showing the window, does not end it). Events are never taken from their receivers.
#include <QEvent>
#include <QObject>
#include <QPoint>
#include <functional>

namespace player {

// The rule itself, for one event: its type, the button that changed (mouse presses) and the mouse
// position in screen pixels (moves).
bool EndsScreenSaver(QEvent::Type type, Qt::MouseButton button, QPoint position, QPoint savedCursor);

class TScreenSaverFilter : public QObject {
 public:
  // onEnd is called once, on the first event that ends the run.
  TScreenSaverFilter(QPoint savedCursor, std::function<void()> onEnd, QObject* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPoint savedCursor_;
  std::function<void()> onEnd_;
  bool ended_ = false;
};

}  // namespace player
