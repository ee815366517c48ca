#pragma once
// A worker thread with the classic life cycle: created suspended, started by Resume(), asked to stop by
// Terminate() (Execute() checks Terminated()), and waited for by WaitFor() or by its destruction.
// Waiting keeps handling the messages sent to the waiting thread's targets (see messages.h), so a
// worker may Send() to the thread that waits for it.
//
// A derived class whose Execute() uses members of its own must call Stop() first in its destructor:
// the base destructor runs after those members are gone.
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace detail {
struct Mailbox;
}

class Thread {
 public:
  Thread();
  virtual ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts Execute() on a new thread; later calls do nothing.
  void Resume();
  // Asks Execute() to end; it decides when by checking Terminated().
  void Terminate() {
    terminated_ = true;
    TerminateRequested();
  }
  bool Terminated() const { return terminated_; }
  bool Started() const { return started_; }
  // True once Execute() has returned (or raised).
  bool Finished() const { return finished_; }
  // Waits until Execute() has returned; at once when it was never started.
  void WaitFor();
  // Terminate() and WaitFor(): what destruction does.
  void Stop();

  // What Execute() raised, if anything (the exception never leaves the worker).
  std::exception_ptr FatalException() const { return fatal_; }

 protected:
  virtual void Execute() = 0;
  // Called by Terminate(), on the thread that calls it, after Terminated() has turned true: a worker
  // that sleeps until something happens wakes itself here to see the request. (The base destructor's
  // Terminate() reaches only this empty version.)
  virtual void TerminateRequested() {}

 private:
  void Run();

  std::thread thread_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> started_{false};
  std::atomic<bool> finished_{false};
  std::exception_ptr fatal_;
  std::mutex waitersLock_;
  std::vector<std::shared_ptr<detail::Mailbox>> waiters_;
  std::mutex joinLock_;
};

}  // namespace platform
