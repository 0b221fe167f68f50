#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/TouchscreenRunner.h"
#include "exchange/LogSink.h"
#include "platform/Clock.h"

namespace inkbridge {

// Synchronises the console computer by replaying mouse clicks and key strokes on its touch
// screen: text commands in UDP datagrams to a receiver program there. A run is a worker thread
// of its own, one at a time; it only logs and, when it is through, calls the done callback, which
// must merely post to the loop. Every wait is cut short when the worker is stopped, so closing
// the bridge never waits for a script's pauses.
class TouchscreenSync final : public TouchscreenRunner {
 public:
  static constexpr std::int64_t kConnectPauseMs = 1000;
  static constexpr std::int64_t kScreenSizePauseMs = 500;
  static constexpr std::int64_t kEndPauseMs = 1000;
  static constexpr std::int64_t kClosePauseMs = 500;
  static constexpr std::int64_t kKeySequenceDelayMs = 3000;
  static constexpr std::int64_t kKeyPauseMs = 200;

  // traceFolder receives the key sequence's trace files "1.txt" and "2.txt"; empty: none.
  TouchscreenSync(Clock& clock, LogSink log, std::string traceFolder = "");
  ~TouchscreenSync() override;
  TouchscreenSync(const TouchscreenSync&) = delete;
  TouchscreenSync& operator=(const TouchscreenSync&) = delete;

  // Starts the scripted synchronisation (mode 2) or the key sequence (mode 1) on a worker; done
  // is called at its end (not when it was stopped). False, logged, while an earlier run is still
  // going: two scripts never interleave on one screen.
  bool StartScripted(TouchscreenRun run, std::function<void()> done) override;
  bool StartKeySequence(TouchscreenRun run, std::function<void()> done) override;
  bool Running() const { return running_; }
  // Stops a running worker and waits for it; a send in progress is not interrupted.
  void Stop() override;

  // The bodies of the workers, on the calling thread.
  void RunScripted(const TouchscreenRun& run);
  void RunKeySequence(const TouchscreenRun& run);

 private:
  bool Start(std::function<void()> body, std::function<void()> done);
  // False when stopped meanwhile.
  bool Pause(std::int64_t ms);
  void Trace(const char* name, const std::string& text) const;

  Clock& clock_;
  LogSink log_;
  std::string traceFolder_;
  std::mutex startLock_;
  std::thread worker_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stop_{false};
};

}  // namespace inkbridge
