/*
 * Moves bytes over one non-blocking descriptor with bounded waits. Read lets the wake signal
 * decide whether the line is ready, then takes a single read of up to 512 bytes. WriteAll loops
 * until every byte is written, polling for writability whenever the descriptor is full.
 */
#include "platform/LineDescriptor.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/OsHandlePosix.h"

namespace inkbridge {

SimulatorLine::ReadResult LineDescriptor::Read(const OsHandle* line,
                                               std::vector<std::uint8_t>& into,
                                               std::int64_t timeoutMs, WakeSignal& wake) {
  switch (wake.Wait(line, timeoutMs)) {
    case WakeSignal::WaitResult::Woken:
      return SimulatorLine::ReadResult::Woken;
    case WakeSignal::WaitResult::TimedOut:
      return SimulatorLine::ReadResult::TimedOut;
    case WakeSignal::WaitResult::Failed:
      return SimulatorLine::ReadResult::Failed;
    case WakeSignal::WaitResult::Ready:
      break;
  }
  std::uint8_t buffer[512];
  // Ready only comes with a line to read.
  const ssize_t n = ::read(line->fd, buffer, sizeof buffer);
  if (n > 0) {
    into.insert(into.end(), buffer, buffer + n);
    return SimulatorLine::ReadResult::Data;
  }
  // EAGAIN and EINTR mean the readiness did not hold, so they count as a time-out the caller can
  // retry; a read of 0, the far end closing, counts as Failed.
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return SimulatorLine::ReadResult::TimedOut;
  return SimulatorLine::ReadResult::Failed;
}

bool LineDescriptor::WriteAll(const OsHandle& line, std::span<const std::uint8_t> bytes,
                              std::int64_t timeoutMs, bool socket) {
  const int fd = line.fd;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = socket ? ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL)
                             : ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    // A write returning 0 and EAGAIN both fall through to the poll. Each poll waits timeoutMs
    // afresh, so a write that keeps moving can take longer than timeoutMs in total. A stall
    // lasting a full timeoutMs, or a poll error, fails the write.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return false;
    // A bridge that stops reading must not stall the simulator for good.
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, static_cast<int>(timeoutMs)) <= 0) return false;
  }
  return true;
}

}  // namespace inkbridge
