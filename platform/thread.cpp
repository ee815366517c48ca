/*
 * Runs Execute() on a std::thread that Resume() creates once; Run() keeps what it raised, sets
 * finished_ and wakes the registered mailboxes, and WaitFor() joins after that.
 */
#include "platform/thread.h"

#include "platform/messages.h"

namespace platform {

Thread::Thread() = default;

Thread::~Thread() { Stop(); }

void Thread::Resume() {
  bool expected = false;
  if (!started_.compare_exchange_strong(expected, true)) return;
  thread_ = std::thread([this] { Run(); });
}

void Thread::Run() {
  try {
    Execute();
  } catch (...) {
    fatal_ = std::current_exception();
  }
  // Set before the list is copied: a waiter that registers too late for the copy already finds the
  // flag true.
  finished_ = true;
  std::vector<std::shared_ptr<detail::Mailbox>> waiters;
  {
    std::lock_guard lock(waitersLock_);
    waiters = waiters_;
  }
  for (auto& mailbox : waiters) detail::Wake(mailbox);
}

void Thread::WaitFor() {
  if (!started_) return;
  if (thread_.get_id() == std::this_thread::get_id()) return;  // a worker cannot wait for itself
  if (!finished_) {
    {
      std::lock_guard lock(waitersLock_);
      waiters_.push_back(detail::CurrentMailbox());
    }
    detail::WaitHandlingSentMessages([this] { return finished_.load(); });
  }
  std::lock_guard lock(joinLock_);
  if (thread_.joinable()) thread_.join();
}

void Thread::Stop() {
  Terminate();
  WaitFor();
}

}  // namespace platform
