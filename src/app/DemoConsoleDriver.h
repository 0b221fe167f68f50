#pragma once

#include <string>

#include "app/ConsoleProtocol.h"

namespace inkbridge {

// The console of DemoMode: there is none. Nothing is opened (no port, socket or adapter), the link
// always counts as open, every write counts as done, and reading gives the keys of a demo job file
// as if the press held them. So a demo runs on a machine with no press attached.
class DemoConsoleDriver final : public ConsoleProtocol {
 public:
  // keysFile: the demo job, ApplicationFolder + "/demo/inkkeys.xml" (AppFolders::DemoKeysFile).
  explicit DemoConsoleDriver(std::string keysFile) : keysFile_(std::move(keysFile)) {}

  bool Open(std::string& error) override;
  void Close() override {}
  bool IsOpen() const override { return true; }
  int WriteJob(InkKeyJob& job, JobKind kind, std::string& error) override;
  bool ReadJob(InkKeyJob& job, std::string& error) override;

  const std::string& keysFile() const { return keysFile_; }

 private:
  std::string keysFile_;
};

}  // namespace inkbridge
