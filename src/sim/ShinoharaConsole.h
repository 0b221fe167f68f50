#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "sim/SimulatedConsole.h"

namespace inkbridge {

// Ways the simulated Shinohara console can be told to misbehave.
struct ShinoharaFaults {
  bool silent = false;             // hears nothing, answers nothing
  bool refuseAll = false;          // every write is refused with end code "13"
  bool refuseStart = false;        // the start of the transfer is refused
  std::int64_t answerDelayMs = 0;  // replies leave this long after their frame
};

// The Shinohara console as a state machine: ASCII frames in, replies out. It checks every
// frame's check sum with its own code, keeps the data memory words it was sent, and counts the
// transfers started. Each write is kept as the block of values sent to its address, so a unit's
// keys are the block at 3248 + 24 x unit, however many keys it has.
class ShinoharaConsole final : public SimulatedConsole {
 public:
  explicit ShinoharaConsole(Clock& clock) : clock_(clock) {}

  void SetFaults(const ShinoharaFaults& faults) { faults_ = faults; }

  void Receive(std::span<const std::uint8_t> bytes) override;
  std::vector<std::uint8_t> TakeOutput() override;
  std::optional<std::int64_t> NextOutputMs() const override;
  bool HungUp() const override { return false; }
  void LineBack() override {}

  // The values last written to the unit's address; empty before any.
  std::vector<int> UnitKeys(int unitIndex) const;
  // The eight selection digits last written to 3207/3208; empty before any.
  std::string Selection() const { return selection_; }
  int TransfersStarted() const { return transfersStarted_; }
  int FramesTaken() const { return framesTaken_; }
  int FcsErrors() const { return fcsErrors_; }
  int Initialisations() const { return initialisations_; }

 private:
  struct Reply {
    std::int64_t dueMs;
    std::string text;
  };

  void TakeFrame(const std::string& frame);
  void Answer(const std::string& header, const std::string& endCode, const std::string& data = "");
  void StoreWords(int address, const std::string& digits);

  Clock& clock_;
  ShinoharaFaults faults_;
  std::string pending_;
  std::deque<Reply> replies_;
  std::map<int, std::vector<int>> blocks_;
  std::string selection_;
  int transfersStarted_ = 0;
  int framesTaken_ = 0;
  int fcsErrors_ = 0;
  int initialisations_ = 0;
};

}  // namespace inkbridge
