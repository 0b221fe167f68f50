#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/OsHandle.h"
#include "platform/SimulatorLine.h"

namespace inkbridge {

// Reading and writing one non-blocking line of a simulator (an OS handle), shared by the
// pseudo-terminal and the socket so both wait the same bounded way.
struct LineDescriptor {
  // Data when bytes were appended; Failed also covers the far end closing (read gives 0). A null
  // line only waits for the wake signal or the time-out.
  static SimulatorLine::ReadResult Read(const OsHandle* line, std::vector<std::uint8_t>& into,
                                        std::int64_t timeoutMs, WakeSignal& wake);
  // socket: the line is a socket, whose peer may have gone; that must fail the write, not end the
  // process with SIGPIPE.
  static bool WriteAll(const OsHandle& line, std::span<const std::uint8_t> bytes,
                       std::int64_t timeoutMs, bool socket = false);
};

}  // namespace inkbridge
