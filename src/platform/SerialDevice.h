#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/SerialLine.h"
#include "platform/SerialTransport.h"
#include "platform/WakeSignal.h"

namespace inkbridge {

// One serial line: a terminal device or a serial-device server reached as "tcp:HOST:PORT" (a
// network serial adapter that passes the bytes through). The name picks the transport
// (SerialTransport); both offer the same operations. On a network adapter the line settings are
// the adapter's own business and do nothing here, and the modem lines report the connection.
//
// A terminal is held for this program alone, so two programs never share a console line. Every
// wait is bounded and sleeps until the line or the time-out wakes it; nothing spins.
//
// Read, Write and the queue operations belong to one thread; WaitEvents may run on another (the
// event monitor) while they do. Close only after that thread has stopped.
class SerialDevice {
 public:
  // How long a connection to a network adapter may take: a switched-off adapter must not hold
  // up the loop.
  static constexpr std::int64_t kDefaultConnectTimeoutMs = 2000;

  explicit SerialDevice(Clock& clock = Clock::System());
  ~SerialDevice();
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;

  // path: a device path or "tcp:HOST:PORT" (resolve "COMn" names with SerialDeviceName first).
  SerialStatus Open(const std::string& path, const SerialLineSettings& settings,
                    std::int64_t connectTimeoutMs = kDefaultConnectTimeoutMs);
  void Close();
  bool IsOpen() const { return transport_ != nullptr; }
  bool IsNetwork() const { return transport_ != nullptr && transport_->IsNetwork(); }
  const std::string& Path() const { return path_; }
  const SerialLineSettings& Settings() const { return settings_; }

  // Applies new line settings (and the DTR/RTS levels they carry).
  SerialStatus Configure(const SerialLineSettings& settings);

  // Writes all bytes, waiting up to timeoutMs for room; written says how many went out.
  SerialStatus Write(const std::uint8_t* data, std::size_t length, std::size_t& written,
                     std::int64_t timeoutMs);
  // Waits up to timeoutMs (0: not at all) for the first byte, then takes what is there, up to
  // length. TimedOut with got 0 when nothing came; HungUp when the peer closed the line.
  SerialStatus Read(std::uint8_t* data, std::size_t length, std::size_t& got,
                    std::int64_t timeoutMs);
  // Bytes in the input queue; -1 when not open or the query fails.
  int BytesWaiting() const;
  // Drops what waits in the input queue, the output queue, or both.
  SerialStatus Purge(bool input, bool output);

  SerialStatus GetModemLines(SerialModemLines& lines) const;
  SerialStatus SetModemLines(bool dtrOn, bool rtsOn);

  // For the event monitor: waits up to timeoutMs (negative: no limit) for arrivals, a hang-up or
  // an emptied output queue in mask and returns the event bits seen (0 when nothing happened).
  // Sets stopRequested and returns 0 when stop was signalled. A hung-up line is reported once, as
  // a line error. The wait sleeps in the OS: the owner's reads, purges and writes nudge it, so it
  // needs no look at intervals.
  unsigned WaitEvents(unsigned mask, WakeSignal& stop, std::int64_t timeoutMs, bool& stopRequested);

  // For the modem watch: whether the line has modem lines the kernel can wait on. A pseudo-
  // terminal refuses to report them and a network adapter has none; those get no modem watch.
  bool HasModemLines() const;
  // Blocks until a modem line changes, then gives the events in mask against seen (which it
  // updates). False when the wait failed; interrupted then tells a signal from a lasting failure.
  bool WaitModemEvents(unsigned mask, SerialModemLines& seen, unsigned& events, bool& interrupted);

  // What a wait on the line watches (readable on input or a hang-up); null when not open. For a
  // thread that waits on several lines at once; the reads stay with the owner.
  const OsHandle* Handle() const { return transport_ ? transport_->Handle() : nullptr; }

  // The OS error behind the last failure (0 when there was none), for messages.
  int LastOsError() const { return lastError_; }

 private:
  // Keeps the OS error of a failure for LastOsError; 0 leaves the last one.
  SerialStatus Noted(SerialStatus status, int error);

  Clock& clock_;
  std::unique_ptr<SerialTransport> transport_;
  std::string path_;
  SerialLineSettings settings_;
  int lastError_ = 0;
  // How long the monitor waits for the output queue to empty.
  std::int64_t DrainWaitMs() const;

  // For WaitEvents: what has been taken out by Read, and what the monitor saw last.
  std::atomic<std::uint64_t> consumed_{0};
  std::atomic<bool> transmitPending_{false};
  // The line's rate for DrainWaitMs, kept apart from the settings the owner changes meanwhile.
  std::atomic<int> baudRate_{9600};
  // Set by the owner when it took bytes or wrote some: the monitor looks again.
  WakeSignal nudge_;
  std::uint64_t seenTotal_ = 0;
  bool hangUpReported_ = false;
};

}  // namespace inkbridge
