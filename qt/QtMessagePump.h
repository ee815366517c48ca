#pragma once
// Delivery of thread messages (platform/messages.h) to the receivers of the Qt main thread through
// Qt's event loop: whenever a worker sends or posts to a target owned by this thread, an event is
// posted to the pump, and handling it runs platform::ProcessMessages(). Every loop Qt runs (the main
// loop, QDialog::exec, a QMessageBox) therefore handles them; a message-aware join
// (platform::JoinProcessingMessages) handles the sent ones while it waits.
//
// Create one pump on the main thread right after the QApplication and keep it while any receiver of
// that thread exists.
#include <QObject>
#include <atomic>

#include "platform/messages.h"

class TQtMessagePump : public QObject, private platform::MessageDispatcher {
 public:
  // Installs itself as the calling thread's dispatcher (replacing any other while it lives).
  TQtMessagePump();
  ~TQtMessagePump() override;
  TQtMessagePump(const TQtMessagePump&) = delete;
  TQtMessagePump& operator=(const TQtMessagePump&) = delete;

 protected:
  bool event(QEvent* e) override;

 private:
  void MessagesPending() override;

  // One pending wake-up event at a time: a burst of messages costs one event.
  std::atomic<bool> scheduled_{false};
  platform::MessageDispatcher* previous_ = nullptr;
};
