#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/WakeSignal.h"

namespace inkbridge {

// The simulator's end of a console line (a pseudo-terminal or a loopback socket), so the
// simulator plays the console the same way over either.
class SimulatorLine {
 public:
  enum class ReadResult { Data, TimedOut, Woken, Failed };

  virtual ~SimulatorLine() = default;

  // What the bridge opens to reach the simulator: the slave path or "tcp:127.0.0.1:PORT".
  virtual std::string Address() const = 0;
  // Appends what the bridge sent; waits at most timeoutMs (negative: until bytes or the wake).
  // A bridge that closes its end is no failure: the line waits for it to come back.
  virtual ReadResult Read(std::vector<std::uint8_t>& into, std::int64_t timeoutMs,
                          WakeSignal& wake) = 0;
  // Writes everything or gives up after a bounded wait; false when the bytes did not go out.
  virtual bool Write(std::span<const std::uint8_t> bytes) = 0;
  // The console drops the line: the bridge sees a hang-up.
  virtual void DropLine() = 0;
  // The line is back after a drop, where the bridge looks for it.
  virtual bool RestoreLine(std::string& reason) = 0;
  // The baud rate and stop bits the bridge set on its end; false where a line has none.
  virtual bool LineSettings(int& /*baudRate*/, int& /*stopBits*/) const { return false; }
};

}  // namespace inkbridge
