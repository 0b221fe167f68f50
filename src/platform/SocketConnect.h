#pragma once

#include <sys/socket.h>

#include <cstdint>

#include "platform/Clock.h"

namespace inkbridge {

// Connects a non-blocking socket, waiting no later than deadlineMs (Clock::SteadyMs): a device
// that is switched off never answers, and the loop must go on. Returns 0, or the errno value of
// the failure (ETIMEDOUT when the deadline passed).
int ConnectBefore(int fd, const sockaddr* address, socklen_t length, Clock& clock,
                  std::int64_t deadlineMs);

}  // namespace inkbridge
