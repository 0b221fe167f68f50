/*
 * Completes a connect already started on a non-blocking socket: it waits until the socket is
 * writable or a steady-clock deadline passes, then takes the socket's pending error as the result.
 */
#include "platform/SocketConnect.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "platform/OsHandlePosix.h"

namespace inkbridge {

int FinishConnect(int started, const OsHandle& socket, Clock& clock, std::int64_t deadlineMs) {
  if (started == 0) return 0;
  if (started != EINPROGRESS) return started;
  pollfd p{socket.fd, POLLOUT, 0};
  int ready = 0;
  do {
    const std::int64_t left = deadlineMs - clock.SteadyMs();
    if (left <= 0) break;
    ready = ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left, 1 << 30)));
  } while (ready < 0 && errno == EINTR);
  // ready stays 0 when the deadline had already passed before the first poll, so that case is a
  // time-out too.
  if (ready <= 0) return ETIMEDOUT;
  int soError = ETIMEDOUT;
  socklen_t size = sizeof soError;
  ::getsockopt(socket.fd, SOL_SOCKET, SO_ERROR, &soError, &size);
  return soError;
}

}  // namespace inkbridge
