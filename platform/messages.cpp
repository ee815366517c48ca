#include "platform/messages.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/thread.h"

namespace platform {
namespace detail {

struct Reply;

struct Envelope {
  std::shared_ptr<TargetState> target;
  int message = 0;
  intptr_t wParam = 0, lParam = 0;
  std::shared_ptr<Reply> reply;  // null for a posted message
};

// Everything queued for one thread's targets. One per thread that ever sent, posted or owned a target.
struct Mailbox {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Envelope> queue;
  std::atomic<bool> alive{true};
  MessageDispatcher* dispatcher = nullptr;
};

// The answer to one sent message. Guarded by the sender's mailbox mutex, so the sender can wait for it
// and for messages sent to itself with one condition variable.
struct Reply {
  std::shared_ptr<Mailbox> sender;
  bool done = false;
  intptr_t result = 0;
};

struct TargetState {
  std::shared_ptr<Mailbox> owner;
  MessageHandler handler;
  bool closed = false;  // guarded by owner->mutex
};

namespace {

void Complete(const std::shared_ptr<Reply>& reply, intptr_t result) {
  if (!reply) return;
  {
    std::lock_guard lock(reply->sender->mutex);
    reply->done = true;
    reply->result = result;
  }
  reply->sender->changed.notify_all();
}

void CompleteAll(std::vector<Envelope>& dropped) {
  for (Envelope& e : dropped) Complete(e.reply, 0);
}

// At the end of a thread its targets close: waiting senders get 0, queued posts are dropped.
struct MailboxHolder {
  std::shared_ptr<Mailbox> box;
  ~MailboxHolder() {
    if (!box) return;
    std::vector<Envelope> dropped;
    {
      std::lock_guard lock(box->mutex);
      box->alive = false;
      box->dispatcher = nullptr;
      for (Envelope& e : box->queue) dropped.push_back(std::move(e));
      box->queue.clear();
    }
    CompleteAll(dropped);
  }
};

thread_local MailboxHolder currentMailbox;

intptr_t Deliver(Envelope& e) {
  intptr_t result = 0;
  try {
    bool closed;
    {
      std::lock_guard lock(e.target->owner->mutex);
      closed = e.target->closed;
    }
    if (!closed && e.target->handler) result = e.target->handler(e.message, e.wParam, e.lParam);
  } catch (...) {
    Complete(e.reply, 0);  // the sender must never be left waiting
    throw;
  }
  Complete(e.reply, result);
  return result;
}

}  // namespace

std::shared_ptr<Mailbox> CurrentMailbox() {
  if (!currentMailbox.box) currentMailbox.box = std::make_shared<Mailbox>();
  return currentMailbox.box;
}

void Wake(const std::shared_ptr<Mailbox>& mailbox) {
  { std::lock_guard lock(mailbox->mutex); }
  mailbox->changed.notify_all();
}

void WaitHandlingSentMessages(const std::function<bool()>& done) {
  std::shared_ptr<Mailbox> me = CurrentMailbox();
  std::unique_lock lock(me->mutex);
  for (;;) {
    if (done()) return;
    auto sent = std::find_if(me->queue.begin(), me->queue.end(), [](const Envelope& e) { return e.reply != nullptr; });
    if (sent != me->queue.end()) {
      Envelope e = std::move(*sent);
      me->queue.erase(sent);
      lock.unlock();
      Deliver(e);
      lock.lock();
      continue;
    }
    me->changed.wait(lock);
  }
}

}  // namespace detail

using detail::Envelope;
using detail::Mailbox;
using detail::TargetState;

bool MessageTarget::IsOpen() const {
  if (!state_) return false;
  std::lock_guard lock(state_->owner->mutex);
  return !state_->closed && state_->owner->alive;
}

MessageReceiver::MessageReceiver(MessageHandler handler) : state_(std::make_shared<TargetState>()) {
  state_->owner = detail::CurrentMailbox();
  state_->handler = std::move(handler);
}

MessageReceiver::~MessageReceiver() { Close(); }

void MessageReceiver::Close() {
  std::vector<Envelope> dropped;
  {
    std::lock_guard lock(state_->owner->mutex);
    if (state_->closed) return;
    state_->closed = true;
    auto& queue = state_->owner->queue;
    for (auto it = queue.begin(); it != queue.end();) {
      if (it->target == state_) {
        dropped.push_back(std::move(*it));
        it = queue.erase(it);
      } else {
        ++it;
      }
    }
  }
  detail::CompleteAll(dropped);
}

static bool Enqueue(const std::shared_ptr<TargetState>& target, Envelope envelope) {
  Mailbox& owner = *target->owner;
  {
    std::lock_guard lock(owner.mutex);
    if (target->closed || !owner.alive) return false;
    owner.queue.push_back(std::move(envelope));
    if (owner.dispatcher) owner.dispatcher->MessagesPending();
  }
  owner.changed.notify_all();
  return true;
}

intptr_t Send(const MessageTarget& target, int message, intptr_t wParam, intptr_t lParam) {
  const std::shared_ptr<TargetState>& state = target.state_;
  if (!state) return 0;
  std::shared_ptr<Mailbox> me = detail::CurrentMailbox();
  if (state->owner == me) {
    Envelope direct{state, message, wParam, lParam, nullptr};
    return detail::Deliver(direct);
  }
  auto reply = std::make_shared<detail::Reply>();
  reply->sender = me;
  if (!Enqueue(state, Envelope{state, message, wParam, lParam, reply})) return 0;
  detail::WaitHandlingSentMessages([&] { return reply->done; });
  return reply->result;
}

bool Post(const MessageTarget& target, int message, intptr_t wParam, intptr_t lParam) {
  const std::shared_ptr<TargetState>& state = target.state_;
  if (!state) return false;
  return Enqueue(state, Envelope{state, message, wParam, lParam, nullptr});
}

int ProcessMessages() {
  std::shared_ptr<Mailbox> me = detail::CurrentMailbox();
  std::unique_lock lock(me->mutex);
  // Only what is queued now: a handler that posts to its own target does not keep this call busy.
  size_t pending = me->queue.size();
  int handled = 0;
  while (pending-- > 0 && !me->queue.empty()) {
    Envelope e = std::move(me->queue.front());
    me->queue.pop_front();
    lock.unlock();
    detail::Deliver(e);
    ++handled;
    lock.lock();
  }
  return handled;
}

int WaitAndProcess(std::chrono::milliseconds timeout) {
  std::shared_ptr<Mailbox> me = detail::CurrentMailbox();
  {
    std::unique_lock lock(me->mutex);
    me->changed.wait_for(lock, timeout, [&] { return !me->queue.empty(); });
  }
  return ProcessMessages();
}

void JoinProcessingMessages(std::thread& thread) {
  if (!thread.joinable()) return;
  if (thread.get_id() == std::this_thread::get_id()) return;  // joining oneself would never end
  std::shared_ptr<Mailbox> me = detail::CurrentMailbox();
  std::atomic<bool> ended{false};
  // std::thread cannot be polled, so a helper joins it and wakes this thread.
  std::thread joiner([&] {
    thread.join();
    ended = true;
    detail::Wake(me);
  });
  detail::WaitHandlingSentMessages([&] { return ended.load(); });
  joiner.join();
}

void JoinProcessingMessages(Thread& thread) { thread.WaitFor(); }

MessageDispatcher* SetThreadDispatcher(MessageDispatcher* dispatcher) {
  std::shared_ptr<Mailbox> me = detail::CurrentMailbox();
  std::lock_guard lock(me->mutex);
  MessageDispatcher* previous = me->dispatcher;
  me->dispatcher = dispatcher;
  if (dispatcher && !me->queue.empty()) dispatcher->MessagesPending();
  return previous;
}

}  // namespace platform
