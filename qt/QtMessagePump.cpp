#include "qt/QtMessagePump.h"

#include <QCoreApplication>
#include <QEvent>
#include <exception>
#include <string>

#include "model/NymLog.h"

namespace {
const QEvent::Type kMessagesPendingEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
}

TQtMessagePump::TQtMessagePump() { previous_ = platform::SetThreadDispatcher(this); }

TQtMessagePump::~TQtMessagePump() {
  // Once this returns no thread calls MessagesPending any more; Qt drops the events still queued for us.
  platform::SetThreadDispatcher(previous_);
}

void TQtMessagePump::MessagesPending() {
  // Runs on any thread under the owner's queue lock: only post, never handle here.
  if (!scheduled_.exchange(true)) QCoreApplication::postEvent(this, new QEvent(kMessagesPendingEvent));
}

bool TQtMessagePump::event(QEvent* e) {
  if (e->type() != kMessagesPendingEvent) return QObject::event(e);
  // Cleared before handling, so a message that arrives while a handler runs (perhaps inside a
  // nested dialog loop) schedules a new event instead of being forgotten.
  scheduled_ = false;
  try {
    platform::ProcessMessages();
  } catch (const std::exception& error) {
    // A handler's failure must not unwind through Qt's event loop; the messages behind it still run.
    WriteLog(std::string("[MessagePump]: Error: ") + error.what());
    MessagesPending();
  } catch (...) {
    WriteLog("[MessagePump]: Error: unknown exception");
    MessagesPending();
  }
  return true;
}
