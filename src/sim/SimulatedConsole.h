#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace inkbridge {

// What a simulator host needs of a console core: bytes in, timed answers out, and whether the
// console has dropped the line. The core is a state machine; the host owns the line and the waits.
class SimulatedConsole {
 public:
  virtual ~SimulatedConsole() = default;

  // Bytes from the bridge, arriving now.
  virtual void Receive(std::span<const std::uint8_t> bytes) = 0;
  // The answers due by now (Clock::SteadyMs), in order.
  virtual std::vector<std::uint8_t> TakeOutput() = 0;
  // When the next queued answer is due; nullopt when none is queued.
  virtual std::optional<std::int64_t> NextOutputMs() const = 0;
  virtual bool HungUp() const = 0;
  // The line is up again after a hang-up; the console hears and answers again.
  virtual void LineBack() = 0;
  // The line settings the bridge's end has now, told before the bytes it sent; a console that
  // listens at other settings hears noise. Lines that have no settings never tell.
  virtual void HearLine(int /*baudRate*/, int /*stopBits*/) {}
};

}  // namespace inkbridge
