#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "sim/SimulatedConsole.h"
#include "sim/Web90Line.h"

namespace inkbridge {

// What a simulated System 90 press does wrong on request.
struct Web90PressFaults {
  bool silent = false;  // hears nothing, answers nothing
  int badSums = 0;      // the next N answers carry a wrong sum
  bool noise = false;   // a garbled line message goes before every answer
  // Every this many ms the press asks for the oven door to close ("OD1"), the next time to open
  // ("OD3"); 0: never.
  int doorRequestMs = 0;
};

// The press end of a System 90 line: it answers every message it hears in turn, keeps each unit
// id's upper and lower keys and per-side values, and answers a read request with them. The
// console's own polls (unit id 147) are answered with their sequence number, and their order is
// noted. The oven door's frames are taken without an answer and counted.
class Web90Press final : public SimulatedConsole {
 public:
  struct Unit {
    std::vector<int> upperKeys;
    std::vector<int> lowerKeys;
    std::array<int, 2> upperSide{};
    std::array<int, 2> lowerSide{};
  };

  Web90Press(int keys, int machineId, Clock& clock);

  void SetFaults(const Web90PressFaults& faults);
  // Called on the serving thread after each change of what the press holds; it must only signal.
  void SetChanged(std::function<void()> changed) { changed_ = std::move(changed); }
  // Keys and per-side values a unit id holds before any write.
  void SetUnit(int unitId, const Unit& unit) { units_[unitId] = unit; }

  void Receive(std::span<const std::uint8_t> bytes) override;
  std::vector<std::uint8_t> TakeOutput() override;
  std::optional<std::int64_t> NextOutputMs() const override;
  bool HungUp() const override { return false; }
  void LineBack() override {}

  // "unit ID upper k1 k2 ... | lower k1 ... | side a b c d" a line per unit id, then the counters.
  std::string State() const;
  const std::map<int, Unit>& units() const { return units_; }
  int PollsHeard() const { return pollsHeard_; }
  int PollsOutOfOrder() const { return pollsOutOfOrder_; }
  int DoorCloses() const { return doorCloses_; }
  int DoorOpens() const { return doorOpens_; }
  int BadMessages() const { return badMessages_; }

 private:
  void Take(const Web90Line::Bytes& message);
  void Answer(const Web90Line::Bytes& body);
  void Door(const Web90Line::Bytes& body);

  int keys_;
  int machine_;
  Clock& clock_;
  Web90PressFaults faults_;
  std::function<void()> changed_;
  Web90Line line_;
  std::deque<std::uint8_t> output_;
  std::map<int, Unit> units_;
  std::map<int, bool> readAsked_;
  int lastPoll_ = -1;
  int pollsHeard_ = 0;
  int pollsOutOfOrder_ = 0;
  int doorCloses_ = 0;
  int doorOpens_ = 0;
  int doorConfirms_ = 0;
  int badMessages_ = 0;
  std::int64_t nextDoorMs_ = 0;
  bool nextDoorCloses_ = true;
};

}  // namespace inkbridge
