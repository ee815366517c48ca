#include "player/ScreenSaverFilter.h"

#include <QMouseEvent>

namespace player {

bool EndsScreenSaver(QEvent::Type type, Qt::MouseButton button, QPoint position, QPoint savedCursor) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      return true;
    case QEvent::MouseButtonPress:
      return button == Qt::LeftButton || button == Qt::RightButton || button == Qt::MiddleButton;
    case QEvent::MouseMove:
      return position.x() != savedCursor.x() && position.y() != savedCursor.y();
    default:
      return false;
  }
}

TScreenSaverFilter::TScreenSaverFilter(QPoint savedCursor, std::function<void()> onEnd, QObject* parent)
    : QObject(parent), savedCursor_(savedCursor), onEnd_(std::move(onEnd)) {}

bool TScreenSaverFilter::eventFilter(QObject* watched, QEvent* event) {
  if (ended_) return false;
  Qt::MouseButton button = Qt::NoButton;
  QPoint position;
  const QEvent::Type type = event->type();
  if (type == QEvent::MouseButtonPress || type == QEvent::MouseMove) {
    // One mouse event reaches the filter once for the window and once for each widget it travels
    // through; the screen position is the same every time.
    const auto* mouse = static_cast<QMouseEvent*>(event);
    button = mouse->button();
    position = mouse->globalPosition().toPoint();
  }
  if (EndsScreenSaver(type, button, position, savedCursor_)) {
    ended_ = true;
    if (onEnd_) onEnd_();
  }
  return false;
}

}  // namespace player
