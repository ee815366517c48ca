#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/messages.h"
#include "platform/thread.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {
constexpr int kProgress = 3024;
constexpr int kPageAdded = 3037;
}  // namespace

TEST(Messages, WorkerSendsAndPostsWhileMainWaitsInJoin) {
  std::vector<intptr_t> posted;
  int sentSeen = 0;
  MessageReceiver window([&](int message, intptr_t w, intptr_t) -> intptr_t {
    if (message == kProgress) posted.push_back(w);
    if (message == kPageAdded) ++sentSeen;
    return w * 2;
  });
  MessageTarget target = window.Target();

  std::atomic<int> wrongAnswers{0};
  std::thread worker([&] {
    for (int i = 0; i < 1000; ++i) {
      Post(target, kProgress, i);
      if (Send(target, kPageAdded, i) != i * 2) ++wrongAnswers;
    }
  });
  JoinProcessingMessages(worker);  // would never return if sent messages were not handled here
  EXPECT_FALSE(worker.joinable());
  EXPECT_EQ(sentSeen, 1000);
  EXPECT_EQ(wrongAnswers, 0);

  // Posted messages wait for the ordinary pump and arrive in the order they were posted.
  EXPECT_EQ(ProcessMessages(), 1000);
  ASSERT_EQ(posted.size(), 1000u);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(posted[i], i);
}

TEST(Messages, SendToOwnTargetRunsAtOnce) {
  MessageReceiver window([](int, intptr_t w, intptr_t l) -> intptr_t { return w + l; });
  EXPECT_EQ(Send(window.Target(), 1, 40, 2), 42);
}

TEST(Messages, StringsTravelAsPointersInSentMessages) {
  std::string received;
  MessageReceiver window([&](int, intptr_t w, intptr_t) -> intptr_t {
    received = reinterpret_cast<const char*>(w);
    return 1;
  });
  MessageTarget target = window.Target();
  std::thread worker([&] {
    std::string path = "/tmp/thumb 1.jpg";
    Send(target, kPageAdded, reinterpret_cast<intptr_t>(path.c_str()));
  });
  JoinProcessingMessages(worker);
  EXPECT_EQ(received, "/tmp/thumb 1.jpg");
}

TEST(Messages, NullAndClosedTargetsAnswerZeroAtOnce) {
  MessageTarget none;
  EXPECT_EQ(Send(none, 1, 5), 0);
  EXPECT_FALSE(Post(none, 1));

  MessageTarget target;
  {
    MessageReceiver window([](int, intptr_t, intptr_t) -> intptr_t { return 7; });
    target = window.Target();
    EXPECT_TRUE(target.IsOpen());
  }
  EXPECT_FALSE(target.IsOpen());
  intptr_t result = -1;
  std::thread worker([&] { result = Send(target, 1); });
  worker.join();  // a plain join: the send must not block
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(Post(target, 1));
}

TEST(Messages, ClosingReleasesWaitingSendersAndDropsPosts) {
  int handled = 0;
  auto window = std::make_unique<MessageReceiver>([&](int, intptr_t, intptr_t) -> intptr_t { return ++handled; });
  MessageTarget target = window->Target();
  std::vector<intptr_t> results(3, -1);
  std::vector<std::thread> senders;
  for (int i = 0; i < 3; ++i) senders.emplace_back([&, i] { results[i] = Send(target, 1); });
  ASSERT_TRUE(Post(target, 2));
  // Give the senders time to queue (nothing pumps, so they wait); either way each must get 0.
  std::this_thread::sleep_for(50ms);
  window->Close();
  for (auto& t : senders) t.join();
  for (intptr_t r : results) EXPECT_EQ(r, 0);
  EXPECT_EQ(ProcessMessages(), 0);
  EXPECT_EQ(handled, 0);
}

TEST(Messages, TargetOfAnEndedThreadIsClosed) {
  std::unique_ptr<MessageReceiver> kept;
  std::thread owner(
      [&] { kept = std::make_unique<MessageReceiver>([](int, intptr_t, intptr_t) -> intptr_t { return 1; }); });
  owner.join();
  // The receiver still exists, but its owner thread has ended: nobody could ever answer.
  EXPECT_FALSE(kept->Target().IsOpen());
  EXPECT_EQ(Send(kept->Target(), 1), 0);
  kept.reset();
}

TEST(Messages, WaitAndProcessWakesForAPost) {
  std::vector<int> seen;
  MessageReceiver window([&](int message, intptr_t, intptr_t) -> intptr_t {
    seen.push_back(message);
    return 0;
  });
  MessageTarget target = window.Target();
  std::thread worker([&] { Post(target, 9); });
  int handled = 0;
  while (handled == 0) handled = WaitAndProcess(10s);
  worker.join();
  EXPECT_EQ(seen, std::vector<int>{9});
}

TEST(Messages, DispatcherIsToldAboutQueuedMessages) {
  struct Counter : MessageDispatcher {
    std::atomic<int> calls{0};
    void MessagesPending() override { ++calls; }
  } counter;
  SetThreadDispatcher(&counter);
  MessageReceiver window([](int, intptr_t, intptr_t) -> intptr_t { return 0; });
  MessageTarget target = window.Target();
  std::thread worker([&] { Post(target, 1); });
  worker.join();
  EXPECT_GE(counter.calls.load(), 1);
  EXPECT_EQ(ProcessMessages(), 1);
  SetThreadDispatcher(nullptr);
}

TEST(Messages, SenderHandlesMessagesSentToItWhileWaiting) {
  // Main sends to a worker's target; the worker, before answering, sends back to main.
  MessageReceiver mainWindow([](int, intptr_t w, intptr_t) -> intptr_t { return w + 1; });
  MessageTarget mainTarget = mainWindow.Target();
  std::atomic<bool> stop{false};
  MessageTarget workerTarget;
  std::atomic<bool> ready{false};
  std::thread worker([&] {
    MessageReceiver workerWindow([&](int, intptr_t w, intptr_t) -> intptr_t { return Send(mainTarget, 0, w) * 10; });
    workerTarget = workerWindow.Target();
    ready = true;
    while (!stop) WaitAndProcess(5ms);
  });
  while (!ready) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(Send(workerTarget, 0, 4), 50);
  stop = true;
  worker.join();
}

namespace {
class CountingThread : public Thread {
 public:
  explicit CountingThread(MessageTarget target) : target_(target) {}
  ~CountingThread() override { Stop(); }
  int loops = 0;

 protected:
  void Execute() override {
    while (!Terminated()) {
      ++loops;
      if (Send(target_, 1, loops) < 0) break;
      if (loops == 1000) break;
    }
  }

 private:
  MessageTarget target_;
};

class Throwing : public Thread {
 protected:
  void Execute() override { throw std::runtime_error("boom"); }
};
}  // namespace

TEST(Thread, CreatedSuspendedResumedAndWaitedForWithMessages) {
  int received = 0;
  MessageReceiver window([&](int, intptr_t, intptr_t) -> intptr_t { return ++received; });
  CountingThread thread(window.Target());
  EXPECT_FALSE(thread.Started());
  std::this_thread::sleep_for(5ms);
  EXPECT_EQ(thread.loops, 0);
  thread.Resume();
  JoinProcessingMessages(thread);
  EXPECT_TRUE(thread.Finished());
  EXPECT_EQ(thread.loops, 1000);
  EXPECT_EQ(received, 1000);
}

TEST(Thread, TerminateIsSeenByTheWorkerAndDestructionWaits) {
  std::atomic<bool> sawTerminate{false};
  struct Spinner : Thread {
    std::atomic<bool>* flag;
    explicit Spinner(std::atomic<bool>* f) : flag(f) {}
    ~Spinner() override { Stop(); }
    void Execute() override {
      while (!Terminated()) std::this_thread::sleep_for(1ms);
      *flag = true;
    }
  };
  {
    Spinner spinner(&sawTerminate);
    spinner.Resume();
  }
  EXPECT_TRUE(sawTerminate);

  Throwing never;  // never started: destruction returns at once
  Throwing thrower;
  thrower.Resume();
  thrower.WaitFor();
  EXPECT_TRUE(thrower.FatalException() != nullptr);
}

// A worker that sleeps until it has something to do is woken by its own hook: without it, this one
// would sleep for ever.
TEST(Thread, TerminateWakesAWorkerThatSleepsOnItsOwnCondition) {
  struct Sleeper : Thread {
    std::mutex lock;
    std::condition_variable wake;
    int requests = 0;
    ~Sleeper() override { Stop(); }
    void Execute() override {
      std::unique_lock<std::mutex> guard(lock);
      wake.wait(guard, [this] { return Terminated(); });
    }
    void TerminateRequested() override {
      {
        std::lock_guard<std::mutex> guard(lock);
        ++requests;
      }
      wake.notify_all();
    }
  };
  Sleeper sleeper;
  sleeper.Resume();
  sleeper.Terminate();
  sleeper.WaitFor();
  EXPECT_TRUE(sleeper.Finished());
  sleeper.Terminate();
  EXPECT_EQ(sleeper.requests, 2);  // every call, also after the end
}
