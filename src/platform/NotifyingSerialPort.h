#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Clock.h"
#include "platform/SerialDevice.h"
#include "platform/SerialEventThread.h"

namespace inkbridge {

// The LoopLink console's port: non-blocking reads and writes that return a code (0: done, else
// the SerialStatus that ended them), and a listener thread that posts one message per batch of
// events, with the event bits in the low word of wParam and the line-error bits in the high word.
// The driver polls the port itself; the message only tells that something happened.
//
// In DemoMode nothing is opened; the port counts as open, writes as done and reads bring nothing.
class NotifyingSerialPort {
 public:
  // Characters received, break and line error.
  static constexpr unsigned kListenedEvents =
      kSerialEventReceived | kSerialEventBreak | kSerialEventLineError;

  explicit NotifyingSerialPort(std::string applicationFolder = std::string(),
                               bool demoMode = false, Clock& clock = Clock::System());
  ~NotifyingSerialPort();
  NotifyingSerialPort(const NotifyingSerialPort&) = delete;
  NotifyingSerialPort& operator=(const NotifyingSerialPort&) = delete;

  void SetDemoMode(bool on) { demoMode_ = on; }

  // Opens device ("COMn", a path or "tcp:HOST:PORT") at 9600 baud, 8 data bits, no parity, 1 stop
  // bit, no flow control, and starts the listener, which posts message (0: kMsgSerialNotify) to
  // owner. Queue sizes are the kernel's business here.
  int Open(const std::string& device, SerialPost owner, unsigned message = 0);
  // parity: 'N', 'E', 'O', 'M' or 'S'; the parity check is on exactly when it is not 'N'.
  int Setup(int baudRate, int dataBits, char parity, int stopBits);
  // Waits up to timeoutMs for the line to take all bytes; TimedOut with written short otherwise.
  int Write(const std::uint8_t* data, std::size_t length, std::size_t& written, int timeoutMs);
  // Takes what has arrived, waiting up to timeoutMs for the first byte (0: not at all).
  int Read(std::uint8_t* data, std::size_t length, std::size_t& got, int timeoutMs);
  // Drops both queues.
  int Purge();
  bool IsOpen() const;
  // Stops the listener and closes the line.
  void Close();

  int LastError() const { return lastError_; }
  int BaudRate() const { return device_.Settings().baudRate; }
  int DataBits() const { return device_.Settings().dataBits; }
  char Parity() const { return device_.Settings().parity; }
  int StopBits() const { return device_.Settings().stopBits; }

 private:
  int Result(SerialStatus status);

  std::string applicationFolder_;
  bool demoMode_;
  bool demoOpen_ = false;
  int lastError_ = 0;
  SerialDevice device_;
  SerialEventThread listener_;
};

}  // namespace inkbridge
