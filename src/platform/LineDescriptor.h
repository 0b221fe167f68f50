#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/SimulatorLine.h"

namespace inkbridge {

// Reading and writing one non-blocking descriptor of a simulator's line, shared by the
// pseudo-terminal and the socket so both wait the same bounded way.
struct LineDescriptor {
  // Data when bytes were appended; Failed also covers the far end closing (read gives 0).
  static SimulatorLine::ReadResult Read(int fd, std::vector<std::uint8_t>& into,
                                        std::int64_t timeoutMs, WakeSignal& wake);
  // socket: fd is a socket, whose peer may have gone; that must fail the write, not end the
  // process with SIGPIPE.
  static bool WriteAll(int fd, std::span<const std::uint8_t> bytes, std::int64_t timeoutMs,
                       bool socket = false);
};

}  // namespace inkbridge
