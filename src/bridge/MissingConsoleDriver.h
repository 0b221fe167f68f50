#pragma once

#include <string>

#include "app/ConsoleProtocol.h"

namespace inkbridge {

// The link of a console this build cannot drive: it never opens, and every write and read fails
// with the same reason, so the loop refuses to start with a clear word instead of pretending
// that keys reached a press.
class MissingConsoleDriver final : public ConsoleProtocol {
 public:
  explicit MissingConsoleDriver(std::string reason) : reason_(std::move(reason)) {}

  bool Open(std::string& error) override;
  void Close() override {}
  bool IsOpen() const override { return false; }
  // 2: nothing was transferred.
  int WriteJob(InkKeyJob& job, JobKind kind, std::string& error) override;
  bool ReadJob(InkKeyJob& job, std::string& error) override;

  const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
};

}  // namespace inkbridge
