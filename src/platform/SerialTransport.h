#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Clock.h"
#include "platform/SerialLine.h"
#include "platform/WakeSignal.h"

namespace inkbridge {

// What carries the bytes of one serial line: a terminal device or a serial-device server on the
// network. SerialDevice picks the transport by the device name and keeps everything the two
// share (the bookkeeping of the event monitor, the last error); a transport only moves bytes and
// reports the line. Each failure returns its status and sets error to the OS error behind it;
// error is left alone otherwise.
class SerialTransport {
 public:
  virtual ~SerialTransport() = default;

  // The transport a device name stands for: "tcp:HOST:PORT" a network adapter, anything else a
  // terminal device.
  static std::unique_ptr<SerialTransport> ForName(std::string_view name, Clock& clock);

  // Opens name and applies settings; on failure nothing stays open. A network adapter must answer
  // within connectTimeoutMs.
  virtual SerialStatus Open(const std::string& name, const SerialLineSettings& settings,
                            std::int64_t connectTimeoutMs, int& error) = 0;
  virtual void Close() = 0;
  virtual bool IsNetwork() const = 0;
  virtual SerialStatus Configure(const SerialLineSettings& settings, int& error) = 0;

  // As SerialDevice::Write and SerialDevice::Read.
  virtual SerialStatus Write(const std::uint8_t* data, std::size_t length, std::size_t& written,
                             std::int64_t timeoutMs, int& error) = 0;
  virtual SerialStatus Read(std::uint8_t* data, std::size_t length, std::size_t& got,
                            std::int64_t timeoutMs, int& error) = 0;
  // Bytes in the input queue, or in the output queue not yet sent; -1 when the query fails.
  virtual int BytesWaiting() const = 0;
  virtual int OutputWaiting() const = 0;
  // dropped: how many received bytes were thrown away.
  virtual SerialStatus Purge(bool input, bool output, std::size_t& dropped, int& error) = 0;

  virtual SerialStatus GetModemLines(SerialModemLines& lines, int& error) const = 0;
  virtual SerialStatus SetModemLines(bool dtrOn, bool rtsOn, int& error) = 0;
  // True once the other end has gone: a hung-up terminal, a closed connection.
  virtual bool PeerClosed() const = 0;
  // What a wait for the line watches: readable when input arrives or the line hangs up. Null
  // when not open.
  virtual const OsHandle* Handle() const = 0;
  // Blocks until one of the modem lines CTS, DSR, carrier or ring changes. False (error set) when
  // the line has no such wait or the wait ended otherwise; EINTR when a signal interrupted it.
  virtual bool WaitModemChange(int& error) = 0;
};

// The transports of this system, each made by the file of its own OS.
std::unique_ptr<SerialTransport> MakeTerminalTransport(Clock& clock);
std::unique_ptr<SerialTransport> MakeNetworkTransport(Clock& clock);

}  // namespace inkbridge
