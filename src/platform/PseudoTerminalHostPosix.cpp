/*
 * Gives a simulator a pseudo-terminal pair. OpenPair opens a non-blocking master, unlocks it,
 * opens and keeps its own raw-mode slave handle, and optionally points a symlink at the slave.
 * ClosePair tears the pair down and is shared by Close, DropLine and RestoreLine. Reads and writes
 * go through LineDescriptor on the master. LineSettings reads back the speed and stop bits set on
 * the slave.
 */
#include "platform/PseudoTerminalHost.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/LineDescriptor.h"
#include "platform/OsHandlePosix.h"

namespace inkbridge {

namespace {

constexpr std::int64_t kWriteTimeoutMs = 1000;

std::string ErrorText(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

PseudoTerminalHost::~PseudoTerminalHost() {
  Close();
}

bool PseudoTerminalHost::Open(const std::string& linkPath, std::string& reason) {
  // Close first, so an earlier pair and its link are gone before linkPath_ is replaced. On failure
  // linkPath_ is cleared, so a later Close removes no path.
  Close();
  linkPath_ = linkPath;
  if (!OpenPair(reason)) {
    linkPath_.clear();
    return false;
  }
  return true;
}

bool PseudoTerminalHost::OpenPair(std::string& reason) {
  master_ = AdoptDescriptor(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  if (!master_) {
    reason = ErrorText("posix_openpt");
    return false;
  }
  char name[128] = {};
  const int master = master_->fd;
  // The slave can only be opened after grantpt and unlockpt. ptsname_r writes its path into name,
  // failing if 128 bytes are too few.
  if (::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
      ::ptsname_r(master, name, sizeof name) != 0) {
    reason = ErrorText("pseudo-terminal");
    ClosePair();
    return false;
  }
  slavePath_ = name;
  // Keeping this slave handle open stops the line hanging up when the bridge closes its own handle
  // to the slave.
  heldSlave_ = AdoptDescriptor(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  termios line{};
  if (!heldSlave_ || ::tcgetattr(heldSlave_->fd, &line) != 0) {
    reason = ErrorText(name);
    ClosePair();
    return false;
  }
  // A console line carries bytes: no echo back to the console, no line editing.
  ::cfmakeraw(&line);
  if (::tcsetattr(heldSlave_->fd, TCSANOW, &line) != 0) {
    reason = ErrorText("tcsetattr");
    ClosePair();
    return false;
  }
  // Each call with ec resets it, so only create_symlink's outcome decides. A missing old link, or
  // an existing folder, is no error.
  if (!linkPath_.empty()) {
    std::error_code ec;
    const std::filesystem::path link(linkPath_);
    if (link.has_parent_path()) std::filesystem::create_directories(link.parent_path(), ec);
    std::filesystem::remove(link, ec);
    std::filesystem::create_symlink(slavePath_, link, ec);
    if (ec) {
      reason = linkPath_ + ": " + ec.message();
      ClosePair();
      return false;
    }
  }
  return true;
}

void PseudoTerminalHost::ClosePair() {
  // Closing both ends hangs up the line; slavePath_ is cleared so Address returns empty.
  heldSlave_.reset();
  master_.reset();
  slavePath_.clear();
}

void PseudoTerminalHost::Close() {
  ClosePair();
  if (!linkPath_.empty()) {
    std::error_code ec;
    // Only our own link goes; a file someone put there since stays.
    if (std::filesystem::is_symlink(linkPath_, ec)) std::filesystem::remove(linkPath_, ec);
  }
  linkPath_.clear();
}

SimulatorLine::ReadResult PseudoTerminalHost::Read(std::vector<std::uint8_t>& into,
                                                   std::int64_t timeoutMs, WakeSignal& wake) {
  return LineDescriptor::Read(master_.get(), into, timeoutMs, wake);
}

bool PseudoTerminalHost::Write(std::span<const std::uint8_t> bytes) {
  return master_ && LineDescriptor::WriteAll(*master_, bytes, kWriteTimeoutMs);
}

void PseudoTerminalHost::DropLine() {
  ClosePair();
}

bool PseudoTerminalHost::RestoreLine(std::string& reason) {
  // linkPath_ is kept, so OpenPair points the link at the new slave, whose path may differ from
  // the old one.
  ClosePair();
  return OpenPair(reason);
}

}  // namespace inkbridge

namespace inkbridge {

bool PseudoTerminalHost::LineSettings(int& baudRate, int& stopBits) const {
  if (!master_) return false;
  // On the master side these calls report the slave's settings: what the bridge asked for.
  termios line{};
  if (::tcgetattr(master_->fd, &line) != 0) return false;
  // A speed missing from this table, such as B300, leaves baudRate at 0 while the call still
  // returns true.
  static constexpr struct {
    speed_t speed;
    int baud;
  } kSpeeds[] = {{B1200, 1200},   {B2400, 2400},   {B4800, 4800},   {B9600, 9600},
                 {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200}};
  const speed_t speed = ::cfgetospeed(&line);
  baudRate = 0;
  for (const auto& entry : kSpeeds) {
    if (entry.speed == speed) baudRate = entry.baud;
  }
  stopBits = (line.c_cflag & CSTOPB) != 0 ? 2 : 1;
  return true;
}

}  // namespace inkbridge
