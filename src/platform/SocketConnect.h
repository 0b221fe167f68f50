#pragma once

#include <cstdint>

#include "platform/Clock.h"
#include "platform/OsHandle.h"

namespace inkbridge {

// Finishes the connect of a non-blocking socket, waiting no later than deadlineMs
// (Clock::SteadyMs): a device that is switched off never answers, and the loop must go on.
// started is what the connect call left: 0 when it completed at once, else its errno value
// (EINPROGRESS while it is under way). Returns 0, or the errno value of the failure (ETIMEDOUT
// when the deadline passed).
int FinishConnect(int started, const OsHandle& socket, Clock& clock, std::int64_t deadlineMs);

}  // namespace inkbridge
