#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/ConsoleProtocol.h"
#include "app/DriverContext.h"
#include "app/LoopConfig.h"
#include "app/Shell.h"
#include "log/ActivityLog.h"
#include "platform/Clock.h"
#include "platform/SerialPort.h"
#include "serial/OvenDoor.h"
#include "serial/SerialRelay.h"
#include "serial/Web90Cycle.h"

namespace inkbridge {

// The System 90 web console ("MAN LoopWeb", PressType 0): the bridge sits in the serial line
// between the console (COM1) and the press (COM2) and passes every byte on as it arrives. To
// write or read keys it slips its own commands in between the console's messages, unit pair by
// unit pair (Web90Cycle); the job loop waits for the cycle's end, bounded, so no job is reported
// before its cycle ended and none hangs.
//
// With the switch box in use the box gives the press line to the bridge for each exchange, and
// COM1 is not opened: there is no console stream to share.
//
// The press also carries the oven door's signal: text messages ("OD1", "OD3") beside its line
// messages, which the oven door (OvenDoorStatus 1, 2, 3) carries out or shows the operator.
class Web90Driver final : public ConsoleProtocol {
 public:
  static constexpr int kWriteDone = 0;
  static constexpr int kWriteFailed = 1;
  static constexpr int kNotTransferred = 2;

  explicit Web90Driver(const DriverContext& context, Web90Timings timings = {});
  ~Web90Driver() override;

  bool Open(std::string& error) override;
  void Close() override;
  bool IsOpen() const override;
  // Every pair with a used unit: its keys and its first per-side values.
  int WriteJob(InkKeyJob& job, JobKind kind, std::string& error) override;
  // Every pair of the press: keys and both per-side values into the job.
  bool ReadJob(InkKeyJob& job, std::string& error) override;

  // The longest the loop waits for a cycle of this many pairs before it gives it up.
  std::int64_t CycleBoundMs(std::size_t pairs, Web90Cycle::Mode mode) const;

 private:
  bool OpenPort(SerialPort& port, int number, const char* missing, std::string& error);
  // Runs one cycle on the relay and waits for its end; false with the reason when it failed.
  bool RunCycle(Web90Cycle::Plan plan, std::string& error);
  std::vector<Web90Pair> Pairs() const;
  Web90Frames::PairValues ValuesOf(const InkKeyJob& job, const Web90Pair& pair) const;
  // On the relay's thread: what the press sent beside its line messages.
  void FromPress(std::span<const std::uint8_t> bytes);
  std::int64_t Work();

  const LoopConfig& config_;
  std::string applicationTitle_;
  Shell& shell_;
  ActivityLog& log_;
  Clock& clock_;
  Web90Timings timings_;
  SerialPort console_;
  SerialPort press_;
  Web90Cycle cycle_;
  std::condition_variable cycleEnded_;
  std::unique_ptr<OvenDoor> door_;
  // Last: its thread stops before anything it uses goes.
  SerialRelay relay_;
};

}  // namespace inkbridge
