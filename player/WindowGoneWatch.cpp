#include "player/WindowGoneWatch.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

namespace player {

TWindowGoneWatch::TWindowGoneWatch(QWidget& window, std::function<void()> onGone)
    : window_(window), onGone_(std::move(onGone)) {
  QCoreApplication::instance()->installNativeEventFilter(this);
}

TWindowGoneWatch::~TWindowGoneWatch() { QCoreApplication::instance()->removeNativeEventFilter(this); }

bool TWindowGoneWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (reported_ || eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY) return false;
  const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
  // Only the window as it is now: Qt itself destroys a native window when it makes a new one (the full
  // screen switch), and that old one is no longer the window's.
  const WId own = window_.internalWinId();
  if (own == 0 || destroyed->window != own || !window_.isVisible()) return false;
  reported_ = true;
  QTimer::singleShot(0, &window_, [this] { onGone_(); });
  return false;
}

}  // namespace player
