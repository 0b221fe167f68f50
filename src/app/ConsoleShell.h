#pragma once

#include <cstdio>
#include <mutex>
#include <string>

#include "app/Shell.h"

namespace inkbridge {

// The shell of the program without a window: one line on a stream for each thing a window would
// show, never waiting for a person.
class ConsoleShell final : public Shell {
 public:
  explicit ConsoleShell(std::FILE* out = stderr) : out_(out) {}

  void SetTitle(const std::string& title) override;
  void ShowMessage(const std::string& caption, const std::string& text) override;
  void ShowNotification(const std::string& text) override;
  void CloseNotification() override;
  void SetLoopRunning(bool running) override;
  void SetLoopStopping(const std::string& text) override;

  // The title last set, for tests and for the status line of `inkbridge run`.
  std::string title() const;
  // The notification that is open now; empty when none is.
  std::string notification() const;

 private:
  void Line(const std::string& kind, const std::string& text);

  std::FILE* out_;
  mutable std::mutex mutex_;
  std::string title_;
  bool notificationOpen_ = false;
  std::string notification_;
};

}  // namespace inkbridge
