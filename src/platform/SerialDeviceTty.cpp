// The terminal side of SerialDevice: open, lock and set up a tty with termios.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/SerialDevice.h"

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

}  // namespace

SerialStatus SerialDevice::OpenTty(const std::string& path) {
  // Not the controlling terminal, and no wait for a carrier that a console line never raises.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Fail(errno);
  if (!::isatty(fd)) {
    ::close(fd);
    lastError_ = ENOTTY;
    return SerialStatus::NotFound;
  }
  // TIOCEXCL keeps other users off the line but not root; the lock keeps out every program that
  // opens its lines the same way, root included.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno == EWOULDBLOCK ? EBUSY : errno;
    ::close(fd);
    return Fail(error);
  }
  if (::ioctl(fd, TIOCEXCL) != 0) {
    const int error = errno;
    ::close(fd);
    return Fail(error);
  }
  fd_ = fd;
  network_ = false;
  return SerialStatus::Ok;
}

SerialStatus SerialDevice::ConfigureTty(const SerialLineSettings& settings) {
  speed_t speed = B9600;
  tcflag_t size = CS8;
  tcflag_t parity = 0;
  if (!SpeedFor(settings.baudRate, speed) || !CharacterSize(settings.dataBits, size) ||
      !ParityFlags(settings.parity, parity) || (settings.stopBits != 1 && settings.stopBits != 2)) {
    lastError_ = EINVAL;
    return SerialStatus::BadSettings;
  }
  termios line{};
  if (::tcgetattr(fd_, &line) != 0) return Fail(errno);
  ::cfmakeraw(&line);
  line.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  line.c_cflag |= CLOCAL | CREAD | size | parity;
  if (settings.stopBits == 2) line.c_cflag |= CSTOPB;
  if (settings.ctsFlow) line.c_cflag |= CRTSCTS;
  line.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
  if (parity != 0) line.c_iflag |= INPCK;
  line.c_cc[VMIN] = 0;
  line.c_cc[VTIME] = 0;
  if (::cfsetispeed(&line, speed) != 0 || ::cfsetospeed(&line, speed) != 0) return Fail(errno);
  if (::tcsetattr(fd_, TCSANOW, &line) != 0) return Fail(errno);
  settings_ = settings;
  // Lines without modem signals (a pseudo-terminal) refuse this; the settings still hold.
  int bits = 0;
  if (::ioctl(fd_, TIOCMGET, &bits) == 0) {
    bits = settings.dtrOn ? (bits | TIOCM_DTR) : (bits & ~TIOCM_DTR);
    bits = settings.rtsOn ? (bits | TIOCM_RTS) : (bits & ~TIOCM_RTS);
    (void)::ioctl(fd_, TIOCMSET, &bits);
  }
  return SerialStatus::Ok;
}

}  // namespace inkbridge
