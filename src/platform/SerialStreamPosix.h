#pragma once

// For the POSIX serial transports alone: what a terminal and a socket share here.
#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "platform/Clock.h"
#include "platform/OsHandle.h"
#include "platform/SerialTransport.h"

namespace inkbridge {

// A serial transport over one non-blocking descriptor: every wait is bounded and sleeps in poll();
// nothing spins. The terminal and the network transports add how they open, configure and
// report their line.
class SerialStreamPosix : public SerialTransport {
 public:
  explicit SerialStreamPosix(Clock& clock) : clock_(clock) {}

  void Close() override;
  SerialStatus Write(const std::uint8_t* data, std::size_t length, std::size_t& written,
                     std::int64_t timeoutMs, int& error) override;
  SerialStatus Read(std::uint8_t* data, std::size_t length, std::size_t& got,
                    std::int64_t timeoutMs, int& error) override;
  int BytesWaiting() const override;
  int OutputWaiting() const override;
  bool PeerClosed() const override;
  const OsHandle* Handle() const override { return line_.get(); }
  // Only a terminal with modem lines can wait for them.
  bool WaitModemChange(int& error) override {
    Fail(ENOTTY, error);
    return false;
  }

 protected:
  // One write call: the count taken, or -1 with errno.
  virtual long WriteSome(int fd, const std::uint8_t* data, std::size_t length) = 0;
  // Whether a read of nothing means the other end has gone (a socket), or only that nothing is
  // there (a raw terminal).
  virtual bool EmptyReadIsEnd() const = 0;
  // For PeerClosed: whether a readable line has in fact reached its end.
  virtual bool ReadableAtEnd(int /*fd*/) const { return false; }

  // Records error and gives its status.
  static SerialStatus Fail(int osError, int& error);
  int Descriptor() const;

  Clock& clock_;
  OwnedOsHandle line_;
};

}  // namespace inkbridge
