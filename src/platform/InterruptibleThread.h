#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace inkbridge {

// A helper thread that spends its time in one OS call that no descriptor can wake, such as the
// kernel's wait for a change of the modem lines. Stop asks the body to end and interrupts that
// call with a signal aimed at this thread alone; the call then fails with EINTR and the body sees
// stopping set.
//
// A signal that lands just before the body enters its call is lost, so Stop sends it again every
// few milliseconds until the body has returned: stopping never hangs, and costs nothing while the
// thread runs. Closing the device instead would not do: a close does not end a wait that is
// already under way in the kernel.
class InterruptibleThread {
 public:
  using Body = std::function<void(const std::atomic<bool>& stopping)>;

  InterruptibleThread() = default;
  ~InterruptibleThread() { Stop(); }
  InterruptibleThread(const InterruptibleThread&) = delete;
  InterruptibleThread& operator=(const InterruptibleThread&) = delete;

  // Runs body on a new thread (a running one is stopped first). The body checks stopping before
  // each blocking call and returns once it is set.
  void Start(Body body);
  // Ends the thread and waits for it. False when none was running.
  bool Stop();
  bool IsRunning() const { return thread_.joinable(); }

 private:
  // Makes sure the signal has a handler that interrupts calls, and lets it reach this thread.
  static void PrepareSignal();
  static void AcceptSignalOnThisThread();
  void Interrupt();

  std::atomic<bool> stopping_{false};
  std::mutex lock_;
  std::condition_variable ended_;
  bool finished_ = false;
  std::thread thread_;
};

}  // namespace inkbridge
