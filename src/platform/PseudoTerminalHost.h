#pragma once

#include <string>

#include "platform/OsHandle.h"
#include "platform/SimulatorLine.h"

namespace inkbridge {

// A pseudo-terminal owned by a simulator: the simulator holds the master, the bridge opens the
// slave (directly or through a link such as <application folder>/dev/COM1). The simulator keeps a
// slave handle of its own, so the bridge may close and reopen the port without the line dropping;
// only DropLine hangs it up.
class PseudoTerminalHost final : public SimulatorLine {
 public:
  PseudoTerminalHost() = default;
  ~PseudoTerminalHost() override;
  PseudoTerminalHost(const PseudoTerminalHost&) = delete;
  PseudoTerminalHost& operator=(const PseudoTerminalHost&) = delete;

  // linkPath may be empty; otherwise a link there leads to the slave (its folder is created, a
  // stale link replaced) and is removed again on Close.
  bool Open(const std::string& linkPath, std::string& reason);
  void Close();

  bool isOpen() const { return master_ != nullptr; }
  const std::string& slavePath() const { return slavePath_; }
  const std::string& linkPath() const { return linkPath_; }

  std::string Address() const override { return slavePath_; }
  ReadResult Read(std::vector<std::uint8_t>& into, std::int64_t timeoutMs,
                  WakeSignal& wake) override;
  bool Write(std::span<const std::uint8_t> bytes) override;
  void DropLine() override;
  bool RestoreLine(std::string& reason) override;
  bool LineSettings(int& baudRate, int& stopBits) const override;

 private:
  bool OpenPair(std::string& reason);
  void ClosePair();

  OwnedOsHandle master_;
  OwnedOsHandle heldSlave_;
  std::string slavePath_;
  std::string linkPath_;
};

}  // namespace inkbridge
