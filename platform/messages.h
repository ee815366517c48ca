#pragma once
// Messages between threads: each one goes to a receiver that its owner thread handles.
//
// A MessageReceiver is a "window": created on one thread (its owner) with a handler, it hands out
// MessageTarget handles that any thread may keep. Send() blocks until the owner thread has run the
// handler and returns its result; Post() queues and returns at once. The owner runs the handlers when
// it pumps (ProcessMessages, WaitAndProcess) and, for sent messages only, while it waits in Send() or in
// a message-aware join; so a worker that sends to the main thread never deadlocks against a main
// thread that is waiting for that worker.
//
// Sending or posting to a null or closed target returns 0 at once. Closing a target (or the end of its
// owner thread) wakes every sender still waiting on it with the result 0 and drops its queued posts.
//
// A GUI layer plugs its event loop in with a MessageDispatcher per owner thread: it is told whenever a
// message is queued for that thread and then calls ProcessMessages() from its own loop.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace platform {

class Thread;

namespace detail {
struct TargetState;
}

using MessageHandler = std::function<intptr_t(int message, intptr_t wParam, intptr_t lParam)>;

// A copyable handle to a receiver; the default handle is null.
class MessageTarget {
 public:
  MessageTarget() = default;
  explicit operator bool() const { return state_ != nullptr; }
  // True while the receiver behind the handle exists and its owner thread runs.
  bool IsOpen() const;
  friend bool operator==(const MessageTarget& a, const MessageTarget& b) { return a.state_ == b.state_; }

 private:
  friend class MessageReceiver;
  friend intptr_t Send(const MessageTarget&, int, intptr_t, intptr_t);
  friend bool Post(const MessageTarget&, int, intptr_t, intptr_t);
  explicit MessageTarget(std::shared_ptr<detail::TargetState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::TargetState> state_;
};

// The owning side of a target: belongs to the thread that created it; closed when destroyed.
class MessageReceiver {
 public:
  explicit MessageReceiver(MessageHandler handler);
  ~MessageReceiver();
  MessageReceiver(const MessageReceiver&) = delete;
  MessageReceiver& operator=(const MessageReceiver&) = delete;

  MessageTarget Target() const { return MessageTarget(state_); }
  // Closes the target: later sends and posts return 0, waiting senders are released with 0.
  void Close();

 private:
  std::shared_ptr<detail::TargetState> state_;
};

// Blocks until the target's owner has handled the message; returns the handler's result, or 0 when the
// target is null or closed (also when it closes while the message waits). Sent from the owner thread
// itself, the handler runs at once. While waiting, the calling thread handles messages sent to its own
// targets.
intptr_t Send(const MessageTarget& target, int message, intptr_t wParam = 0, intptr_t lParam = 0);
// Queues the message for the owner; false (and nothing queued) when the target is null or closed.
// Messages posted from one thread to one target are handled in the order they were posted.
bool Post(const MessageTarget& target, int message, intptr_t wParam = 0, intptr_t lParam = 0);

// Runs the handlers of every message queued for the calling thread's targets, in arrival order.
// Returns how many were handled.
int ProcessMessages();
// Waits until a message arrives for the calling thread (or the timeout passes), then handles all that
// are queued. Returns how many were handled.
int WaitAndProcess(std::chrono::milliseconds timeout);

// Waits for `thread` to end while handling the messages sent (not posted) to the calling thread's
// targets; posted messages stay queued for the ordinary pump. The thread is joined afterwards.
void JoinProcessingMessages(std::thread& thread);
void JoinProcessingMessages(Thread& thread);

// Told from any thread that a message has been queued for its owner thread. It must return at once and
// must not call into this layer (it runs under the owner's queue lock, which keeps it valid while it is
// installed); it typically posts an event that makes the owner's loop call ProcessMessages().
class MessageDispatcher {
 public:
  virtual ~MessageDispatcher() = default;
  virtual void MessagesPending() = 0;
};
// Installs the dispatcher of the calling thread (not owned; nullptr removes it). Returns the previous one.
MessageDispatcher* SetThreadDispatcher(MessageDispatcher* dispatcher);

namespace detail {
// Waits, handling sent messages for the calling thread, until `done` returns true. `done` is checked
// after every wake-up; WakeThreadOf wakes a waiter whose condition changed.
void WaitHandlingSentMessages(const std::function<bool()>& done);
// A token of the calling thread that lets another thread wake it from WaitHandlingSentMessages.
struct Mailbox;
std::shared_ptr<Mailbox> CurrentMailbox();
void Wake(const std::shared_ptr<Mailbox>& mailbox);
}  // namespace detail

}  // namespace platform
