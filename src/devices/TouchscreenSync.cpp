/*
 * Runs the two touch-screen synchronisations on one worker thread. StartScripted and
 * StartKeySequence check the mode, then Start, under startLock_, joins a finished worker, clears
 * stop_ and launches the body. The worker clears running_ and calls done only when no stop was
 * asked for. Stop sets stop_ and joins. Every wait goes through Pause, which sleeps on the Clock
 * in slices of at most 50 ms and checks stop_, so a body returns at its next pause after a stop.
 * Each run has its own Sender around a DatagramLink, which logs failed connects and sends in red.
 */
#include "devices/TouchscreenSync.h"

#include <algorithm>
#include <utility>

#include "devices/TouchscreenCommands.h"
#include "log/LogColour.h"
#include "platform/DatagramLink.h"
#include "platform/FileSystem.h"

namespace inkbridge {

namespace {

constexpr int kModeKeySequence = 1;
constexpr int kModeScripted = 2;
// A stop is noticed within this long, whatever pause a script asks for.
constexpr std::int64_t kPauseSliceMs = 50;

// The link reports its own failures; the script goes on without them, as the receiver may have
// only missed a datagram.
class Sender {
 public:
  Sender(Clock& clock, const LogSink& log) : link_(clock), log_(log) {}
  // Also runs on the early returns after a stop, so the link is closed on every way out of a run.
  ~Sender() { link_.Close(); }

  void Connect(const TouchscreenSettings& settings) {
    std::string error;
    // Any result other than 1 counts as a failure and logs the link's error text.
    if (link_.Connect(settings.ip, settings.port, error) != 1) LogLine(log_, kRed, error);
  }
  void Send(const std::string& command) {
    std::string error;
    if (link_.Send(command, error) != 1) LogLine(log_, kRed, error);
  }
  void Close() { link_.Close(); }

 private:
  DatagramLink link_;
  const LogSink& log_;
};

}  // namespace

TouchscreenSync::TouchscreenSync(Clock& clock, LogSink log, std::string traceFolder)
    : clock_(clock), log_(std::move(log)), traceFolder_(std::move(traceFolder)) {}

TouchscreenSync::~TouchscreenSync() {
  // Joining here keeps the worker, which captures this, from outliving the object.
  Stop();
}

bool TouchscreenSync::Start(std::function<void()> body, std::function<void()> done) {
  // Holding the lock makes the running_ check and its setting one step against other Starts and
  // Stop.
  std::lock_guard lock(startLock_);
  if (running_) {
    LogLine(log_, kRed, "The touch-screen synchronisation is still running");
    return false;
  }
  // A finished worker has cleared running_ but is still joinable; assigning a new thread to a
  // joinable std::thread would call std::terminate.
  if (worker_.joinable()) worker_.join();
  stop_ = false;
  running_ = true;
  worker_ = std::thread([this, body = std::move(body), done = std::move(done)] {
    body();
    // Read once after the body returns; a run cut short by Stop skips done.
    const bool finished = !stop_;
    running_ = false;
    if (finished && done) done();
  });
  return true;
}

bool TouchscreenSync::StartScripted(TouchscreenRun run, std::function<void()> done) {
  // Only mode 2 runs here; any other mode logs in black and starts nothing.
  if (run.settings.mode != kModeScripted) {
    LogLine(log_, kBlack, "exit sync touchscreen 2!");
    return false;
  }
  return Start([this, run = std::move(run)] { RunScripted(run); }, std::move(done));
}

bool TouchscreenSync::StartKeySequence(TouchscreenRun run, std::function<void()> done) {
  // A mode other than 1 returns false without a log line.
  if (run.settings.mode != kModeKeySequence) return false;
  return Start([this, run = std::move(run)] { RunKeySequence(run); }, std::move(done));
}

void TouchscreenSync::Stop() {
  std::lock_guard lock(startLock_);
  // stop_ stays set until the next Start, so Pause returns false at once in the meantime.
  stop_ = true;
  if (worker_.joinable()) worker_.join();
  // Also covers the case where no worker was ever started.
  running_ = false;
}

bool TouchscreenSync::Pause(std::int64_t ms) {
  // 120 ms sleeps 50, 50 and 20; a zero or negative ms sleeps nothing and only reports the stop
  // state.
  while (ms > 0 && !stop_) {
    const std::int64_t slice = std::min(ms, kPauseSliceMs);
    clock_.SleepMs(slice);
    ms -= slice;
  }
  return !stop_;
}

void TouchscreenSync::Trace(const char* name, const std::string& text) const {
  if (traceFolder_.empty()) return;
  FileSystem::Current().WriteBytes(FileSystem::Join(traceFolder_, name), text + "\n");
}

void TouchscreenSync::RunScripted(const TouchscreenRun& run) {
  // Checked again because RunScripted can also be called directly, on the calling thread.
  if (run.settings.mode != kModeScripted) {
    LogLine(log_, kBlack, "exit sync touchscreen 2!");
    return;
  }
  Sender sender(clock_, log_);
  sender.Connect(run.settings);
  // Fixed order: connect, 1000 ms, screen size, 500 ms, then the scripts.
  if (!Pause(kConnectPauseMs)) return;
  sender.Send(TouchscreenCommands::ScreenSize(run.settings.width, run.settings.height));
  if (!Pause(kScreenSizePauseMs)) return;

  // One action: its items in order, each followed by its pause.
  const auto runAction = [&](const std::string& action, int value) {
    for (const TouchscreenCommands::Step& step : TouchscreenCommands::ActionSteps(action, value)) {
      for (const std::string& command : step.commands) sender.Send(command);
      for (const std::string& line : step.logLines) LogLine(log_, kBlack, line);
      // A false result from the lambda ends the whole run, not just this action.
      if (!Pause(step.pauseMs)) return false;
    }
    return true;
  };
  for (const TouchscreenScript& script : run.scripts) {
    // Start and end actions always get value 0 for "VALUE".
    if (!runAction(script.start, 0)) return;
    // Bounded by both counts; a negative run.units runs no unit actions.
    const int units = std::min(run.units, static_cast<int>(script.units.size()));
    for (int u = 0; u < units; ++u) {
      const std::size_t index = static_cast<std::size_t>(u);
      // Units beyond unitValues type 0.
      const int value = index < run.unitValues.size() ? run.unitValues[index] : 0;
      if (!runAction(script.units[index], value)) return;
    }
    if (!runAction(script.end, 0)) return;
  }
  // The explicit close and its pause happen only when every action has completed.
  if (!Pause(kEndPauseMs)) return;
  sender.Close();
  Pause(kClosePauseMs);
}

void TouchscreenSync::RunKeySequence(const TouchscreenRun& run) {
  // E.g. "start sync 1", both logged and written to trace "1.txt".
  const std::string start = "start sync " + std::to_string(run.settings.mode);
  LogLine(log_, kBlack, start);
  Trace("1.txt", start);
  Sender sender(clock_, log_);
  sender.Connect(run.settings);
  if (!Pause(kKeySequenceDelayMs)) return;
  Trace("2.txt", "keys " + run.settings.keySequence);
  for (const std::string& part : TouchscreenCommands::KeySequence(run.settings.keySequence)) {
    // "CTRL&ALT&w#F10" sends "CTRL&ALT&w&k", waits 200 ms, then sends "F10&k" and waits again.
    sender.Send(TouchscreenCommands::PressCombination(part));
    if (!Pause(kKeyPauseMs)) return;
  }
}

}  // namespace inkbridge
