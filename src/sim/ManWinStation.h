#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "platform/Clock.h"
#include "sim/SimulatedConsole.h"

namespace inkbridge {

// One MAN WIN station on its line: it answers ENQ with EOT, takes the telegram that follows
// (checking its sum with its own code) and acknowledges it, keeps the keys of key telegrams, and
// answers a unit selection with a short telegram of its own. It can also be told to speak first,
// as a station talking to the other through the bridge.
class ManWinStation final : public SimulatedConsole {
 public:
  explicit ManWinStation(Clock& clock) : clock_(clock) {}

  void SetSilent(bool silent) { silent_ = silent; }
  // Bytes the station sends on its own, now.
  void Say(std::span<const std::uint8_t> bytes);

  void Receive(std::span<const std::uint8_t> bytes) override;
  std::vector<std::uint8_t> TakeOutput() override;
  std::optional<std::int64_t> NextOutputMs() const override;
  bool HungUp() const override { return false; }
  void LineBack() override {}

  // The key values of the last key telegram for the unit (0-based); empty before any.
  std::vector<int> UnitKeys(int unitIndex) const;
  int KeyTelegrams() const { return keyTelegrams_; }
  int Selections() const { return selections_; }
  int SumErrors() const { return sumErrors_; }

 private:
  enum class State { kIdle, kTelegram, kSelectedAwaitEot, kAwaitAck };

  void TakeByte(std::uint8_t byte);
  void TakeTelegram();
  void Queue(std::vector<std::uint8_t> bytes);

  Clock& clock_;
  bool silent_ = false;
  State state_ = State::kIdle;
  std::vector<std::uint8_t> telegram_;
  std::deque<std::uint8_t> output_;
  std::map<int, std::vector<int>> keys_;
  int keyTelegrams_ = 0;
  int selections_ = 0;
  int sumErrors_ = 0;
};

}  // namespace inkbridge
