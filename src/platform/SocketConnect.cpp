/*
 * Starts a connect on a non-blocking socket and waits for it until a steady-clock deadline, giving
 * 0 or an errno value.
 */
#include "platform/SocketConnect.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace inkbridge {

int ConnectBefore(int fd, const sockaddr* address, socklen_t length, Clock& clock,
                  std::int64_t deadlineMs) {
  if (::connect(fd, address, length) == 0) return 0;
  if (errno != EINPROGRESS) return errno;
  pollfd p{fd, POLLOUT, 0};
  int ready = 0;
  do {
    // Recomputed on each pass, so a retry after EINTR waits only for what remains; capping at 2^30
    // ms keeps the cast to int in range.
    const std::int64_t left = deadlineMs - clock.SteadyMs();
    if (left <= 0) break;
    ready = ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left, 1 << 30)));
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return ETIMEDOUT;
  int soError = ETIMEDOUT;
  socklen_t size = sizeof soError;
  ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &size);
  return soError;
}

}  // namespace inkbridge
