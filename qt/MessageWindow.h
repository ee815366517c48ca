#pragma once
// A window's message target: a widget that workers report to holds one TMessageWindow, binds each
// message number to one of its methods, and hands Target() to its workers. Handlers run on the
// thread that created the object (the Qt main thread, through TQtMessagePump).
//
// The owner's destructor must call Close() before it waits for its workers: a worker blocked in a
// send is then released with 0 at once, and no handler can run on a half-destroyed widget while the
// destructor waits.
#include <cstdint>
#include <functional>
#include <map>

#include "platform/messages.h"

class TMessageWindow {
 public:
  using Handler = std::function<intptr_t(intptr_t wParam, intptr_t lParam)>;

  TMessageWindow();
  TMessageWindow(const TMessageWindow&) = delete;
  TMessageWindow& operator=(const TMessageWindow&) = delete;

  // Binds a message number (replacing an earlier binding); unbound messages are answered with 0.
  // Bind on the owner thread, before the target is handed out.
  void On(int message, Handler handler);
  template <class T>
  void On(int message, T* object, intptr_t (T::*method)(intptr_t, intptr_t)) {
    On(message, [object, method](intptr_t w, intptr_t l) { return (object->*method)(w, l); });
  }

  platform::MessageTarget Target() const { return receiver_.Target(); }
  // Later sends and posts return 0; waiting senders are released with 0; queued posts are dropped.
  void Close() { receiver_.Close(); }

 private:
  intptr_t Dispatch(int message, intptr_t wParam, intptr_t lParam);

  std::map<int, Handler> handlers_;
  platform::MessageReceiver receiver_;
};
