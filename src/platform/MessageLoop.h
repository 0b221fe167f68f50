#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/Clock.h"

namespace inkbridge {

// The data a message carries: one word, as the window messages of the loop carry it.
using MessageParam = std::uintptr_t;

// The loop thread's message queue and timers: the bridge's dialog message pump. Helper threads
// post to it; every handler runs on the one thread that runs it.
//
// Posted messages and closures are handled in the order they were posted. A due timer fires when
// no posted work is waiting, or else after at most one posted item: a stream of posts cannot
// starve the keep-alives. It fires at most once per due time: a loop held up by a long console
// exchange fires an overdue timer once and keeps its period's grid, it never fires a burst to
// catch up.
// Time comes from the Clock, so tests drive the timers with a FakeClock through RunFor().
//
// The loop thread is the thread that constructed the loop until Run(), RunFor() or RunUntilIdle()
// is called; from then on it is the thread that last ran it. Construct the loop on the thread that
// will run it.
class MessageLoop {
 public:
  using MessageHandler = std::function<void(MessageParam wParam)>;
  using TimerHandler = std::function<void(unsigned timerId)>;
  using Task = std::function<void()>;

  // Shorter periods are raised to this: no timer of the bridge needs less, and a 0 must not spin.
  static constexpr std::int64_t kMinimumPeriodMs = 10;

  explicit MessageLoop(Clock& clock = Clock::System());
  // Quits; senders still waiting are released.
  ~MessageLoop();
  MessageLoop(const MessageLoop&) = delete;
  MessageLoop& operator=(const MessageLoop&) = delete;

  // One handler per message number; an empty handler removes it. Messages without a handler are
  // dropped. Any thread; a handler set while its message is queued is the one that runs.
  void SetHandler(unsigned message, MessageHandler handler);
  // The one handler of every timer; it receives the timer's id.
  void SetTimerHandler(TimerHandler handler);

  // Starts a timer that fires every periodMs from now; an existing timer of the same id is
  // replaced and starts its period anew. Any thread.
  void SetTimer(unsigned timerId, std::int64_t periodMs);
  // False when there was no such timer.
  bool KillTimer(unsigned timerId);
  bool HasTimer(unsigned timerId) const;

  // Queues a message for the loop thread. Any thread; false once the loop has quit.
  bool Post(unsigned message, MessageParam wParam = 0);
  // Queues a message unless the same message with the same word is already waiting: a burst of
  // folder changes or poll ticks is one piece of pending work, and the queue cannot grow while a
  // long exchange holds the loop. True when the message is queued or already waiting.
  bool PostOnce(unsigned message, MessageParam wParam = 0);
  // Queues a closure for the loop thread (front ends post their commands this way).
  bool PostTask(Task task);
  // Queues a closure ahead of everything waiting: a stop must not wait behind the work it ends.
  bool PostFirst(Task task);
  // On the loop thread: runs the handler at once. From another thread: queues the message and
  // waits until the loop has handled it. True when a handler ran; false when there is none, or
  // when the loop quit before it got to the message.
  bool Send(unsigned message, MessageParam wParam = 0);
  // Send for a closure: runs it on the loop thread and waits for it. True when it ran.
  bool Invoke(Task task);

  // Handles messages and timers on the calling thread until Quit(). Sleeps on a condition
  // variable until the next timer is due or work arrives; that sleep is real time, so tests with
  // a FakeClock step the loop with RunFor() instead.
  void Run();
  // Ends Run() once the handler now running returns; any thread. Work still queued is dropped
  // (waiting senders get false) and later posts are refused. Quitting is final.
  void Quit();
  bool HasQuit() const;
  bool IsLoopThread() const;

  // Stepping for tests: handles every queued message, including those the handlers post, and
  // fires each timer due at the moment of the call; returns how many were handled.
  std::size_t RunUntilIdle();
  // Stepping for tests: lets ms pass on the clock, handling everything due on the way in order.
  // The time between due points passes through Clock::SleepMs, so with a FakeClock it passes at
  // once.
  void RunFor(std::int64_t ms);

 private:
  struct SendState {
    bool done = false;
    bool handled = false;
  };
  struct Item {
    unsigned message = 0;
    MessageParam wParam = 0;
    Task task;                          // set for closures, else the item is a message
    std::shared_ptr<SendState> waiter;  // set when a thread waits for the item
  };
  struct Timer {
    std::int64_t periodMs = 0;
    std::int64_t dueMs = 0;
    std::uint64_t order = 0;  // timers due at the same moment fire in the order they were set
  };

  bool Claim();
  void Release();
  // Handles one queued item, else fires one timer due at or before limitMs. Called and returns
  // with the lock held; releases it while a handler runs.
  bool DispatchOne(std::unique_lock<std::mutex>& lock, std::int64_t limitMs);
  bool Deliver(const Item& item);
  bool Enqueue(Item item, bool first = false);
  bool SendAndWait(Item item);
  std::optional<std::int64_t> NextDueMs() const;
  std::map<unsigned, Timer>::iterator EarliestTimer();

  Clock& clock_;
  mutable std::mutex mutex_;
  std::condition_variable workArrived_;
  std::condition_variable sendsDone_;
  std::deque<Item> queue_;
  std::map<unsigned, Timer> timers_;
  std::map<unsigned, std::shared_ptr<const MessageHandler>> handlers_;
  std::shared_ptr<const TimerHandler> timerHandler_;
  std::uint64_t nextOrder_ = 0;
  std::thread::id owner_;
  int runDepth_ = 0;
  bool quit_ = false;
  bool lastWasPosted_ = false;  // the item handled last was posted work, not a timer
};

}  // namespace inkbridge
