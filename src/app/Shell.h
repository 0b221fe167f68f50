#pragma once

#include <string>

namespace inkbridge {

struct TransferReport;

// What a front end shows of the bridge: the window title, messages for the operator, the small
// "busy" notification window and whether the loop runs. The loop thread calls these; a front end
// must return at once (a message box never blocks the loop) and marshal to its own thread itself.
class Shell {
 public:
  virtual ~Shell() = default;

  virtual void SetTitle(const std::string& title) = 0;
  // A message the operator should read; caption may be empty.
  virtual void ShowMessage(const std::string& caption, const std::string& text) = 0;
  virtual void ShowNotification(const std::string& text) = 0;
  virtual void CloseNotification() = 0;
  // The loop was started or stopped: Start, Stop and the settings controls follow it.
  virtual void SetLoopRunning(bool running) = 0;
  // A Stop was asked for during a console transfer: the loop stops once the transfer is through,
  // and SetLoopRunning(false) follows then. Unlike the others this comes at once from the thread
  // that asked, since the loop thread is in the transfer. A front end that shows no such state
  // may leave it.
  virtual void SetLoopStopping(const std::string& text) { (void)text; }
  // A console exchange began or ended (see TransferReport). Front ends that only print may ignore
  // it: the activity log has the same story.
  virtual void ReportTransfer(const TransferReport& /*report*/) {}
  // "Start" was refused, and why; the same reason also comes as a message.
  virtual void ReportStartRefused(const std::string& /*reason*/) {}
  // What the loop found waiting and has not taken yet; empty once nothing waits.
  virtual void ReportWaiting(const std::string& /*what*/) {}
};

}  // namespace inkbridge
