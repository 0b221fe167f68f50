// The terminal transport of a serial line: a tty opened, locked and set up with termios.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/OsHandlePosix.h"
#include "platform/SerialStreamPosix.h"

namespace inkbridge {

namespace {

constexpr std::pair<int, speed_t> kSpeeds[] = {
    {75, B75},         {110, B110},       {134, B134},       {150, B150},     {200, B200},
    {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},   {2400, B2400},
    {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400}, {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600}};

bool SpeedFor(int baud, speed_t& speed) {
  for (const auto& [rate, value] : kSpeeds) {
    if (rate == baud) {
      speed = value;
      return true;
    }
  }
  return false;
}

bool CharacterSize(int dataBits, tcflag_t& size) {
  switch (dataBits) {
    case 5: size = CS5; return true;
    case 6: size = CS6; return true;
    case 7: size = CS7; return true;
    case 8: size = CS8; return true;
    default: return false;
  }
}

bool ParityFlags(char parity, tcflag_t& flags) {
  switch (parity) {
    case 'N': flags = 0; return true;
    case 'E': flags = PARENB; return true;
    case 'O': flags = PARENB | PARODD; return true;
    case 'M': flags = PARENB | PARODD | CMSPAR; return true;
    case 'S': flags = PARENB | CMSPAR; return true;
    default: return false;
  }
}

// A terminal is opened without becoming the controlling terminal, non-blocking, and held for
// this program alone (TIOCEXCL and an exclusive lock), so two programs never share a console line.
class TtyTransport final : public SerialStreamPosix {
 public:
  using SerialStreamPosix::SerialStreamPosix;
  ~TtyTransport() override { Close(); }

  SerialStatus Open(const std::string& name, const SerialLineSettings& settings,
                    std::int64_t connectTimeoutMs, int& error) override;
  void Close() override;
  bool IsNetwork() const override { return false; }
  SerialStatus Configure(const SerialLineSettings& settings, int& error) override;
  SerialStatus Purge(bool input, bool output, std::size_t& dropped, int& error) override;
  SerialStatus GetModemLines(SerialModemLines& lines, int& error) const override;
  SerialStatus SetModemLines(bool dtrOn, bool rtsOn, int& error) override;
  bool WaitModemChange(int& error) override;

 protected:
  long WriteSome(int fd, const std::uint8_t* data, std::size_t length) override {
    return static_cast<long>(::write(fd, data, length));
  }
  // A raw tty (VMIN 0) reads nothing whenever nothing is there.
  bool EmptyReadIsEnd() const override { return false; }
};

SerialStatus TtyTransport::Open(const std::string& name, const SerialLineSettings& settings,
                                std::int64_t /*connectTimeoutMs*/, int& error) {
  Close();
  // Not the controlling terminal, and no wait for a carrier that a console line never raises.
  OwnedOsHandle line =
      AdoptDescriptor(::open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!line) return Fail(errno, error);
  if (!::isatty(line->fd)) {
    error = ENOTTY;
    return SerialStatus::NotFound;
  }
  // TIOCEXCL keeps other users off the line but not root; the lock keeps out every program that
  // opens its lines the same way, root included.
  if (::flock(line->fd, LOCK_EX | LOCK_NB) != 0) {
    return Fail(errno == EWOULDBLOCK ? EBUSY : errno, error);
  }
  if (::ioctl(line->fd, TIOCEXCL) != 0) return Fail(errno, error);
  line_ = std::move(line);
  const SerialStatus status = Configure(settings, error);
  if (status != SerialStatus::Ok) Close();
  return status;
}

void TtyTransport::Close() {
  // Exclusive use outlives the descriptor while anyone else holds the tty; give it up first.
  if (line_) (void)::ioctl(line_->fd, TIOCNXCL);
  line_.reset();  // the lock ends with the descriptor
}

SerialStatus TtyTransport::Configure(const SerialLineSettings& settings, int& error) {
  const int fd = Descriptor();
  if (fd < 0) return SerialStatus::NotOpen;
  speed_t speed = B9600;
  tcflag_t size = CS8;
  tcflag_t parity = 0;
  if (!SpeedFor(settings.baudRate, speed) || !CharacterSize(settings.dataBits, size) ||
      !ParityFlags(settings.parity, parity) || (settings.stopBits != 1 && settings.stopBits != 2)) {
    error = EINVAL;
    return SerialStatus::BadSettings;
  }
  termios line{};
  if (::tcgetattr(fd, &line) != 0) return Fail(errno, error);
  ::cfmakeraw(&line);
  line.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  line.c_cflag |= CLOCAL | CREAD | size | parity;
  if (settings.stopBits == 2) line.c_cflag |= CSTOPB;
  if (settings.ctsFlow) line.c_cflag |= CRTSCTS;
  line.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
  if (parity != 0) line.c_iflag |= INPCK;
  line.c_cc[VMIN] = 0;
  line.c_cc[VTIME] = 0;
  if (::cfsetispeed(&line, speed) != 0 || ::cfsetospeed(&line, speed) != 0) {
    return Fail(errno, error);
  }
  if (::tcsetattr(fd, TCSANOW, &line) != 0) return Fail(errno, error);
  // Lines without modem signals (a pseudo-terminal) refuse this; the settings still hold.
  int bits = 0;
  if (::ioctl(fd, TIOCMGET, &bits) == 0) {
    bits = settings.dtrOn ? (bits | TIOCM_DTR) : (bits & ~TIOCM_DTR);
    bits = settings.rtsOn ? (bits | TIOCM_RTS) : (bits & ~TIOCM_RTS);
    (void)::ioctl(fd, TIOCMSET, &bits);
  }
  return SerialStatus::Ok;
}

SerialStatus TtyTransport::Purge(bool input, bool output, std::size_t& dropped, int& error) {
  dropped = 0;
  const int fd = Descriptor();
  if (fd < 0) return SerialStatus::NotOpen;
  const int waiting = BytesWaiting();
  const int which = input && output ? TCIOFLUSH : (input ? TCIFLUSH : TCOFLUSH);
  if (::tcflush(fd, which) != 0) return Fail(errno, error);
  if (input && waiting > 0) dropped = static_cast<std::size_t>(waiting);
  return SerialStatus::Ok;
}

SerialStatus TtyTransport::GetModemLines(SerialModemLines& lines, int& error) const {
  const int fd = Descriptor();
  if (fd < 0) return SerialStatus::NotOpen;
  int bits = 0;
  if (::ioctl(fd, TIOCMGET, &bits) != 0) return Fail(errno, error);
  lines.cts = (bits & TIOCM_CTS) != 0;
  lines.dsr = (bits & TIOCM_DSR) != 0;
  lines.ring = (bits & TIOCM_RNG) != 0;
  lines.carrier = (bits & TIOCM_CAR) != 0;
  lines.dtr = (bits & TIOCM_DTR) != 0;
  lines.rts = (bits & TIOCM_RTS) != 0;
  return SerialStatus::Ok;
}

bool TtyTransport::WaitModemChange(int& error) {
  const int fd = Descriptor();
  if (fd < 0) {
    Fail(EBADF, error);
    return false;
  }
  if (::ioctl(fd, TIOCMIWAIT, TIOCM_CTS | TIOCM_DSR | TIOCM_CD | TIOCM_RNG) == 0) return true;
  Fail(errno, error);
  return false;
}

SerialStatus TtyTransport::SetModemLines(bool dtrOn, bool rtsOn, int& error) {
  const int fd = Descriptor();
  if (fd < 0) return SerialStatus::NotOpen;
  int bits = 0;
  if (::ioctl(fd, TIOCMGET, &bits) != 0) return Fail(errno, error);
  bits = dtrOn ? (bits | TIOCM_DTR) : (bits & ~TIOCM_DTR);
  bits = rtsOn ? (bits | TIOCM_RTS) : (bits & ~TIOCM_RTS);
  if (::ioctl(fd, TIOCMSET, &bits) != 0) return Fail(errno, error);
  return SerialStatus::Ok;
}

}  // namespace

std::unique_ptr<SerialTransport> MakeTerminalTransport(Clock& clock) {
  return std::make_unique<TtyTransport>(clock);
}

}  // namespace inkbridge
