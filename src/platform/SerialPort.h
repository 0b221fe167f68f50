#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/SerialDevice.h"
#include "platform/SerialEventThread.h"

namespace inkbridge {

// A console line as the drivers use it: open with the line settings, write, read with a time-out,
// and an optional monitor thread that posts the port's events (0x83e8..0x83f0) to the loop.
// Failures come back as false with the German text the drivers show and log.
//
// In DemoMode nothing is opened: Open, IsOpen, Write, WriteText, Read, Reconfigure and
// StartMonitor succeed (reads bring zero bytes); everything else behaves as for a closed port.
//
// All operations belong to one thread (the loop thread or a driver's worker); only the monitor
// runs beside it, and it only posts.
class SerialPort {
 public:
  // Beyond the time the bytes need on the line, what a write may wait for room.
  static constexpr std::int64_t kWriteMarginMs = 1000;

  // applicationFolder: where dev/COMn links are looked for. clock: every wait of the reads.
  explicit SerialPort(std::string applicationFolder = std::string(), bool demoMode = false,
                      Clock& clock = Clock::System());
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  void SetDemoMode(bool on) { demoMode_ = on; }
  bool DemoMode() const { return demoMode_; }

  // name: "COMn", "\\.\COMn", a device path or "tcp:HOST:PORT". parity: "N", "E", "O", "M" or "S"
  // (any case). The queue size is the kernel's business here and is not used.
  bool Open(const std::string& name, int baudRate, const std::string& parity, int dataBits,
            int stopBits, std::string& error, bool ctsFlow, bool dsrFlow, int queueSize);
  // As Open. POSIX lines have no DSR sensitivity and, read raw, no end-of-file or event
  // characters, so there is nothing more to clear.
  bool OpenNoDsrSensitivity(const std::string& name, int baudRate, const std::string& parity,
                            int dataBits, int stopBits, std::string& error, bool ctsFlow,
                            bool dsrFlow, int queueSize);
  // Stops the monitor and closes the line; harmless on a closed port.
  void Close();
  bool IsOpen() const;
  const std::string& Name() const { return name_; }

  bool Write(const std::uint8_t* data, std::size_t length, std::string& error);
  bool WriteText(std::string_view text);
  std::size_t LastWritten() const { return lastWritten_; }

  // Reads wanted bytes into the receive buffer, waiting up to timeoutMs in all (byte-wise: up to
  // timeoutMs for each byte, ending at the first that does not come). True when any byte came.
  // False without touching the buffer when the port is closed or timeoutMs is negative.
  bool Read(int wanted, int& got, int timeoutMs, bool byteWise);
  // What the last read brought; valid until the next read or Close.
  const std::vector<std::uint8_t>& Received() const { return received_; }
  // How the last read or write ended: tells a hung-up line from a quiet one.
  SerialStatus LastStatus() const { return lastStatus_; }

  // Bytes in the input queue; -1 when not open or the query fails.
  int BytesWaiting();
  // What a wait on this line watches (SerialDevice::Handle); null when closed or in DemoMode.
  const OsHandle* Handle() const { return open_ && !demoMode_ ? device_.Handle() : nullptr; }
  // Reads and drops what is waiting.
  void Discard();
  void PurgeInput();

  // Line changes on the open port. False when not open or the line refuses.
  bool SetBaudRate(int baudRate);  // also false when the rate is already set
  bool SetDtrRts(bool changeDtr, bool dtrOn, bool changeRts, bool rtsOn);
  bool SetOutputFlow(bool changeDsr, bool dsrOn, bool changeCts, bool ctsOn);
  // RTS on, DTR handshake. POSIX has no DTR handshake: DTR is held on instead.
  bool SetRtsEnableDtrHandshake();
  bool SetFullHardwareFlow();
  // Another line for the open port: when the name differs the port is opened anew on it, else
  // the new settings are applied in place. False when nothing differed or the line refused.
  bool Reconfigure(const std::string& name, int baudRate, const std::string& parity, int dataBits,
                   int stopBits);

  // Starts the monitor thread: each event of the port is posted as its own message
  // (kMsgSerialFirst + the event's place in the order break, CTS, DSR, line error, ring,
  // carrier, received, event character, transmit empty), wParam 0.
  bool StartMonitor(SerialPost owner);
  // False when the port is closed or no monitor ran.
  bool StopMonitor();
  bool MonitorRunning() const { return monitor_.IsRunning(); }

  // The message posted for one event bit; 0 for a bit that is no single event.
  static unsigned EventMessage(unsigned eventBit);

 private:
  bool Validate(const std::string& name, int baudRate, const std::string& parity, int dataBits,
                int stopBits, std::string& error) const;
  bool ApplySettings(const SerialLineSettings& settings);
  std::int64_t WriteTimeoutMs(std::size_t length) const;

  std::string applicationFolder_;
  bool demoMode_;
  Clock& clock_;
  std::vector<std::uint8_t> received_;
  std::size_t lastWritten_ = 0;
  bool open_ = false;
  std::string name_;
  SerialStatus lastStatus_ = SerialStatus::Ok;
  SerialDevice device_;
  SerialEventThread monitor_;
};

}  // namespace inkbridge
