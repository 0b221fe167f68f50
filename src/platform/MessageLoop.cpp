/*
 * Runs posted messages, tasks and periodic timers on one owning thread, with a single mutex
 * guarding the queue, handlers, timers and run state. Handlers and tasks are called with the mutex
 * released, so they may post, set timers or change handlers. Send and Invoke from another thread
 * queue the item and block until it is handled or Quit drops it. Run, RunUntilIdle and RunFor all
 * dispatch through DispatchOne.
 */
#include "platform/MessageLoop.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace inkbridge {

MessageLoop::MessageLoop(Clock& clock) : clock_(clock), owner_(std::this_thread::get_id()) {}

MessageLoop::~MessageLoop() {
  Quit();
}

void MessageLoop::SetHandler(unsigned message, MessageHandler handler) {
  std::lock_guard lock(mutex_);
  // An empty handler removes the entry, after which Send of that message returns false.
  if (handler) {
    handlers_[message] = std::make_shared<const MessageHandler>(std::move(handler));
  } else {
    handlers_.erase(message);
  }
}

void MessageLoop::SetTimerHandler(TimerHandler handler) {
  std::lock_guard lock(mutex_);
  timerHandler_ = handler ? std::make_shared<const TimerHandler>(std::move(handler)) : nullptr;
}

void MessageLoop::SetTimer(unsigned timerId, std::int64_t periodMs) {
  // The period is raised to at least kMinimumPeriodMs. Setting an existing id again restarts its
  // count from now and gives it a fresh order, which puts it behind timers due at the same moment.
  std::int64_t period = std::max(periodMs, kMinimumPeriodMs);
  std::int64_t now = clock_.SteadyMs();
  std::lock_guard lock(mutex_);
  Timer& timer = timers_[timerId];
  timer.periodMs = period;
  timer.dueMs = now + period;
  timer.order = nextOrder_++;
  // A sleeping loop must work out its next wake-up again.
  workArrived_.notify_all();
}

bool MessageLoop::KillTimer(unsigned timerId) {
  std::lock_guard lock(mutex_);
  return timers_.erase(timerId) > 0;
}

bool MessageLoop::HasTimer(unsigned timerId) const {
  std::lock_guard lock(mutex_);
  return timers_.count(timerId) > 0;
}

bool MessageLoop::Enqueue(Item item, bool first) {
  // Notified under the lock: once the loop has handled the item and quit, its owner may destroy
  // it, and the poster must be done with it by then.
  std::lock_guard lock(mutex_);
  if (quit_) return false;
  if (first) {
    // PostFirst tasks go ahead of everything already queued, including earlier PostFirst tasks.
    queue_.push_front(std::move(item));
  } else {
    queue_.push_back(std::move(item));
  }
  workArrived_.notify_all();
  return true;
}

bool MessageLoop::Post(unsigned message, MessageParam wParam) {
  return Enqueue(Item{message, wParam, {}, nullptr});
}

bool MessageLoop::PostOnce(unsigned message, MessageParam wParam) {
  std::lock_guard lock(mutex_);
  if (quit_) return false;
  // Only a plain queued message with the same message and wParam counts as a match. Tasks and
  // items someone is waiting on never merge, and a match returns true without queuing again.
  for (const Item& waiting : queue_) {
    if (!waiting.task && !waiting.waiter && waiting.message == message &&
        waiting.wParam == wParam) {
      return true;
    }
  }
  queue_.push_back(Item{message, wParam, {}, nullptr});
  workArrived_.notify_all();
  return true;
}

bool MessageLoop::PostTask(Task task) {
  if (!task) return false;
  return Enqueue(Item{0, 0, std::move(task), nullptr});
}

bool MessageLoop::PostFirst(Task task) {
  if (!task) return false;
  return Enqueue(Item{0, 0, std::move(task), nullptr}, true);
}

bool MessageLoop::Send(unsigned message, MessageParam wParam) {
  Item item{message, wParam, {}, nullptr};
  // On the loop thread the handler runs at once, nested inside whatever is being handled; queuing
  // and then waiting on this thread would never finish.
  if (IsLoopThread()) return Deliver(item);
  return SendAndWait(std::move(item));
}

bool MessageLoop::Invoke(Task task) {
  if (!task) return false;
  Item item{0, 0, std::move(task), nullptr};
  if (IsLoopThread()) return Deliver(item);
  return SendAndWait(std::move(item));
}

bool MessageLoop::SendAndWait(Item item) {
  auto state = std::make_shared<SendState>();
  item.waiter = state;
  std::unique_lock lock(mutex_);
  // After Quit nothing is queued and the caller does not wait.
  if (quit_) return false;
  queue_.push_back(std::move(item));
  workArrived_.notify_all();
  // Quit marks queued items done; an item already being handled is finished first, so a closure
  // never outlives the caller's frame it may refer to.
  sendsDone_.wait(lock, [&] { return state->done; });
  return state->handled;
}

bool MessageLoop::Deliver(const Item& item) {
  if (item.task) {
    item.task();
    return true;
  }
  // The handler is copied under the lock and called outside it, so it may replace or remove itself
  // while running.
  std::shared_ptr<const MessageHandler> handler;
  {
    std::lock_guard lock(mutex_);
    auto it = handlers_.find(item.message);
    if (it != handlers_.end()) handler = it->second;
  }
  if (!handler) return false;
  (*handler)(item.wParam);
  return true;
}

void MessageLoop::Run() {
  std::unique_lock lock(mutex_);
  // Claim fails while another thread is inside a run call; nested runs on the owning thread are
  // allowed.
  if (!Claim()) return;
  while (!quit_) {
    if (DispatchOne(lock, clock_.SteadyMs())) continue;
    std::optional<std::int64_t> due = NextDueMs();
    if (!due) {
      workArrived_.wait(lock);
      continue;
    }
    // A wait of zero or less loops straight back to DispatchOne, which then fires the timer that
    // is now due.
    std::int64_t wait = *due - clock_.SteadyMs();
    if (wait > 0) workArrived_.wait_for(lock, std::chrono::milliseconds(wait));
  }
  Release();
}

void MessageLoop::Quit() {
  std::lock_guard lock(mutex_);
  quit_ = true;
  // Only items still in the queue are dropped and marked done; an item DispatchOne has already
  // taken finishes and reports normally.
  for (Item& item : queue_) {
    if (item.waiter) item.waiter->done = true;
  }
  queue_.clear();
  workArrived_.notify_all();
  sendsDone_.notify_all();
}

bool MessageLoop::HasQuit() const {
  std::lock_guard lock(mutex_);
  return quit_;
}

bool MessageLoop::IsLoopThread() const {
  std::lock_guard lock(mutex_);
  return owner_ == std::this_thread::get_id();
}

std::size_t MessageLoop::RunUntilIdle() {
  std::unique_lock lock(mutex_);
  if (!Claim()) return 0;
  // Timers count only if they are due by the start time, so no timer can keep the call going;
  // queued items are taken until the queue is empty.
  std::int64_t limit = clock_.SteadyMs();
  std::size_t handled = 0;
  while (!quit_ && DispatchOne(lock, limit)) ++handled;
  Release();
  return handled;
}

void MessageLoop::RunFor(std::int64_t ms) {
  std::unique_lock lock(mutex_);
  if (!Claim()) return;
  const std::int64_t end = clock_.SteadyMs() + std::max<std::int64_t>(ms, 0);
  while (!quit_) {
    // As Run() does, each step sees the clock as it is then: a handler's own wait (a console
    // exchange) makes timers due between the posted items that follow.
    while (!quit_ && DispatchOne(lock, std::min(clock_.SteadyMs(), end))) {
    }
    std::int64_t now = clock_.SteadyMs();
    if (quit_ || now >= end) break;
    // This loop sleeps on the clock, not on workArrived_, so an item posted from another thread
    // during the sleep waits until it ends.
    std::int64_t target = std::min(end, NextDueMs().value_or(end));
    if (target <= now) continue;  // a handler's own wait made a timer due
    lock.unlock();
    clock_.SleepMs(target - now);
    lock.lock();
  }
  Release();
}

bool MessageLoop::Claim() {
  auto me = std::this_thread::get_id();
  // owner_ moves to whichever thread runs the loop, and IsLoopThread reports against it from then
  // on.
  if (runDepth_ > 0 && owner_ != me) return false;
  owner_ = me;
  ++runDepth_;
  return true;
}

void MessageLoop::Release() {
  --runDepth_;
}

bool MessageLoop::DispatchOne(std::unique_lock<std::mutex>& lock, std::int64_t limitMs) {
  auto timer = EarliestTimer();
  const bool timerDue = timer != timers_.end() && timer->second.dueMs <= limitMs;
  // A due timer goes ahead of the queue only when the previous dispatch was a queued item, so when
  // both are ready they take turns and neither starves.
  if (!queue_.empty() && !(timerDue && lastWasPosted_)) {
    lastWasPosted_ = true;
    Item item = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    bool handled = Deliver(item);
    lock.lock();
    if (item.waiter) {
      item.waiter->done = true;
      item.waiter->handled = handled;
      sendsDone_.notify_all();
    }
    return true;
  }
  lastWasPosted_ = false;
  if (!timerDue) return false;
  unsigned id = timer->first;
  Timer& t = timer->second;
  // The next due time stays on the period's grid and lies after now, so an overdue timer fires
  // once, not once for every period it missed.
  std::int64_t now = std::max(limitMs, clock_.SteadyMs());
  // Example: dueMs 100, period 30 and now 175 give (75 / 30) + 1 = 3 periods, so the next due time
  // is 190. When now equals dueMs, the timer moves on by one period.
  t.dueMs += t.periodMs * ((now - t.dueMs) / t.periodMs + 1);
  // t is not used after the unlock, since the handler may kill or reset its own timer.
  std::shared_ptr<const TimerHandler> handler = timerHandler_;
  lock.unlock();
  if (handler) (*handler)(id);
  lock.lock();
  return true;
}

std::optional<std::int64_t> MessageLoop::NextDueMs() const {
  std::optional<std::int64_t> due;
  for (const auto& [id, timer] : timers_) {
    if (!due || timer.dueMs < *due) due = timer.dueMs;
  }
  return due;
}

std::map<unsigned, MessageLoop::Timer>::iterator MessageLoop::EarliestTimer() {
  auto best = timers_.end();
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    // Ties go to the lowest order, which is the timer set earliest.
    if (best == timers_.end() || it->second.dueMs < best->second.dueMs ||
        (it->second.dueMs == best->second.dueMs && it->second.order < best->second.order)) {
      best = it;
    }
  }
  return best;
}

}  // namespace inkbridge
