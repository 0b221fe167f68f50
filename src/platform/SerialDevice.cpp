#include "platform/SerialDevice.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/SerialDeviceName.h"

namespace inkbridge {

SerialDevice::SerialDevice(Clock& clock) : clock_(clock) {}

SerialDevice::~SerialDevice() { Close(); }

SerialStatus SerialDevice::Fail(int error) {
  lastError_ = error;
  return SerialStatusFromErrno(error);
}

SerialStatus SerialDevice::Open(const std::string& path, const SerialLineSettings& settings,
                                std::int64_t connectTimeoutMs) {
  Close();
  lastError_ = 0;
  path_ = path;
  settings_ = settings;
  if (SerialDeviceName::IsTcp(path)) return OpenTcp(path, connectTimeoutMs);
  SerialStatus status = OpenTty(path);
  if (status == SerialStatus::Ok) status = ConfigureTty(settings);
  if (status != SerialStatus::Ok) {
    const int error = lastError_;
    Close();
    lastError_ = error;
  }
  return status;
}

void SerialDevice::Close() {
  if (fd_ >= 0) {
    // Exclusive use outlives the descriptor while anyone else holds the tty; give it up first.
    if (!network_) (void)::ioctl(fd_, TIOCNXCL);
    ::close(fd_);  // the lock ends with the descriptor
  }
  fd_ = -1;
  network_ = false;
  consumed_ = 0;
  transmitPending_ = false;
  seenTotal_ = 0;
  seenLines_ = SerialModemLines{};
  modemKnown_ = false;
  hangUpReported_ = false;
}

SerialStatus SerialDevice::Configure(const SerialLineSettings& settings) {
  if (fd_ < 0) return SerialStatus::NotOpen;
  if (network_) {
    settings_ = settings;
    return SerialStatus::Ok;
  }
  return ConfigureTty(settings);
}

SerialStatus SerialDevice::Write(const std::uint8_t* data, std::size_t length, std::size_t& written,
                                 std::int64_t timeoutMs) {
  written = 0;
  if (fd_ < 0) return SerialStatus::NotOpen;
  const std::int64_t deadline = clock_.SteadyMs() + std::max<std::int64_t>(timeoutMs, 0);
  while (written < length) {
    const ssize_t n = network_ ? ::send(fd_, data + written, length - written, MSG_NOSIGNAL)
                               : ::write(fd_, data + written, length - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
      transmitPending_ = true;
      continue;
    }
    if (n == 0) return Fail(EIO);  // no progress and no reason: never wait on it again
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return Fail(errno);
    const std::int64_t left = deadline - clock_.SteadyMs();
    if (left <= 0) return SerialStatus::TimedOut;
    pollfd p{fd_, POLLOUT, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left, 1 << 30)));
    if (ready < 0 && errno != EINTR) return Fail(errno);
    if (ready > 0 && (p.revents & POLLHUP) && !(p.revents & POLLOUT)) return Fail(EIO);
  }
  return SerialStatus::Ok;
}

SerialStatus SerialDevice::Read(std::uint8_t* data, std::size_t length, std::size_t& got,
                                std::int64_t timeoutMs) {
  got = 0;
  if (fd_ < 0) return SerialStatus::NotOpen;
  if (length == 0) return SerialStatus::Ok;
  const std::int64_t deadline = clock_.SteadyMs() + std::max<std::int64_t>(timeoutMs, 0);
  for (;;) {
    const ssize_t n = ::read(fd_, data, length);
    if (n > 0) {
      got = static_cast<std::size_t>(n);
      consumed_ += got;
      return SerialStatus::Ok;
    }
    // A socket reads 0 only at its end; a raw tty (VMIN 0) reads 0 whenever nothing is there.
    if (n == 0 && network_) return Fail(EPIPE);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return Fail(errno);
    const std::int64_t left = deadline - clock_.SteadyMs();
    if (left <= 0) {
      // Without a wait there was no poll to see the hang-up; look once.
      return timeoutMs <= 0 && PeerClosed() ? Fail(EIO) : SerialStatus::TimedOut;
    }
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left, 1 << 30)));
    if (ready < 0 && errno != EINTR) return Fail(errno);
    // The read just found nothing, so a hang-up here means nothing more will come.
    if (ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) return Fail(EIO);
  }
}

int SerialDevice::BytesWaiting() const {
  if (fd_ < 0) return -1;
  int count = 0;
  if (::ioctl(fd_, FIONREAD, &count) != 0) return -1;
  return count;
}

int SerialDevice::OutputWaiting() const {
  int count = 0;
  if (fd_ < 0 || ::ioctl(fd_, TIOCOUTQ, &count) != 0) return -1;
  return count;
}

SerialStatus SerialDevice::Purge(bool input, bool output) {
  if (fd_ < 0) return SerialStatus::NotOpen;
  if (!input && !output) return SerialStatus::Ok;
  const int waiting = BytesWaiting();
  if (network_) {
    // A socket has no queue to flush: what has arrived is read and dropped; what was sent is gone.
    if (input) {
      std::vector<std::uint8_t> scratch(4096);
      for (;;) {
        const ssize_t n = ::recv(fd_, scratch.data(), scratch.size(), MSG_DONTWAIT);
        if (n > 0) {
          consumed_ += static_cast<std::size_t>(n);
          continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
      }
    }
    return SerialStatus::Ok;
  }
  const int which = input && output ? TCIOFLUSH : (input ? TCIFLUSH : TCOFLUSH);
  if (::tcflush(fd_, which) != 0) return Fail(errno);
  // Flushed bytes count as taken, so the event monitor does not report them again.
  if (input && waiting > 0) consumed_ += static_cast<std::size_t>(waiting);
  return SerialStatus::Ok;
}

SerialStatus SerialDevice::GetModemLines(SerialModemLines& lines) const {
  lines = SerialModemLines{};
  if (fd_ < 0) return SerialStatus::NotOpen;
  if (network_) {
    // An adapter passes no modem lines through; while it is connected the line counts as up.
    const bool up = !PeerClosed();
    lines.cts = lines.dsr = lines.carrier = up;
    lines.dtr = settings_.dtrOn;
    lines.rts = settings_.rtsOn;
    return SerialStatus::Ok;
  }
  int bits = 0;
  if (::ioctl(fd_, TIOCMGET, &bits) != 0) return SerialStatusFromErrno(errno);
  lines.cts = (bits & TIOCM_CTS) != 0;
  lines.dsr = (bits & TIOCM_DSR) != 0;
  lines.ring = (bits & TIOCM_RNG) != 0;
  lines.carrier = (bits & TIOCM_CAR) != 0;
  lines.dtr = (bits & TIOCM_DTR) != 0;
  lines.rts = (bits & TIOCM_RTS) != 0;
  return SerialStatus::Ok;
}

SerialStatus SerialDevice::SetModemLines(bool dtrOn, bool rtsOn) {
  if (fd_ < 0) return SerialStatus::NotOpen;
  settings_.dtrOn = dtrOn;
  settings_.rtsOn = rtsOn;
  if (network_) return SerialStatus::Ok;
  int bits = 0;
  if (::ioctl(fd_, TIOCMGET, &bits) != 0) return Fail(errno);
  bits = dtrOn ? (bits | TIOCM_DTR) : (bits & ~TIOCM_DTR);
  bits = rtsOn ? (bits | TIOCM_RTS) : (bits & ~TIOCM_RTS);
  if (::ioctl(fd_, TIOCMSET, &bits) != 0) return Fail(errno);
  return SerialStatus::Ok;
}

bool SerialDevice::PeerClosed() const {
  if (fd_ < 0) return true;
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0) return false;
  if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
  if (network_ && (p.revents & POLLIN)) {
    std::uint8_t byte = 0;
    return ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
  }
  return false;
}

unsigned SerialDevice::WaitEvents(unsigned mask, WakeSignal& stop, std::int64_t timeoutMs,
                                  bool& stopRequested) {
  stopRequested = false;
  const int before = BytesWaiting();
  // While unread bytes sit in the queue the descriptor stays readable; waiting on it then would
  // spin, so the monitor only sleeps until the next look.
  const bool watchDevice = fd_ >= 0 && before <= 0 && !hangUpReported_;
  if (stop.Wait(watchDevice ? fd_ : -1, timeoutMs) == WakeSignal::WaitResult::Woken) {
    stopRequested = true;
    return 0;
  }
  if (fd_ < 0) return 0;

  unsigned events = 0;
  const std::uint64_t consumed = consumed_;
  const int waiting = BytesWaiting();
  const std::uint64_t total = consumed + static_cast<std::uint64_t>(std::max(waiting, 0));
  if (waiting > 0 && total > seenTotal_) events |= kSerialEventReceived;
  seenTotal_ = std::max(seenTotal_, total);

  if (!hangUpReported_ && waiting <= 0 && PeerClosed()) {
    hangUpReported_ = true;
    events |= kSerialEventLineError;
  }

  SerialModemLines lines;
  SerialStatus linesRead = SerialStatus::Ok;
  if (network_) {
    // As GetModemLines reports them, without touching the settings the loop thread may change.
    lines.cts = lines.dsr = lines.carrier = !hangUpReported_;
  } else {
    linesRead = GetModemLines(lines);
  }
  if (linesRead == SerialStatus::Ok) {
    if (modemKnown_) {
      if (lines.cts != seenLines_.cts) events |= kSerialEventCts;
      if (lines.dsr != seenLines_.dsr) events |= kSerialEventDsr;
      if (lines.carrier != seenLines_.carrier) events |= kSerialEventCarrier;
      if (lines.ring && !seenLines_.ring) events |= kSerialEventRing;
    }
    seenLines_ = lines;
    modemKnown_ = true;
  }

  if (transmitPending_ && OutputWaiting() == 0) {
    transmitPending_ = false;
    events |= kSerialEventTransmitEmpty;
  }
  return events & mask;
}

}  // namespace inkbridge
