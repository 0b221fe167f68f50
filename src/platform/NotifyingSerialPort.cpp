/*
 * Wraps a SerialDevice and a SerialEventThread into a port whose calls return a SerialStatus code
 * as an int and also keep it in lastError_. Open closes any earlier line, opens the resolved
 * device and starts the listener, which calls the owner with one message per batch of events.
 * Setup, Write, Read and Purge pass straight through to the device, and Close stops the listener
 * before closing the device. In demo mode every call answers from demoOpen_ alone and the device
 * is never touched.
 */
#include "platform/NotifyingSerialPort.h"

#include <utility>

#include "platform/SerialDeviceName.h"
#include "platform/SerialMessages.h"

namespace inkbridge {

NotifyingSerialPort::NotifyingSerialPort(std::string applicationFolder, bool demoMode, Clock& clock)
    : applicationFolder_(std::move(applicationFolder)), demoMode_(demoMode), device_(clock) {}

NotifyingSerialPort::~NotifyingSerialPort() { Close(); }

// Every public call that returns a code goes through here, so LastError() always matches the value
// the caller last got back.
int NotifyingSerialPort::Result(SerialStatus status) {
  lastError_ = static_cast<int>(status);
  return lastError_;
}

int NotifyingSerialPort::Open(const std::string& device, SerialPost owner, unsigned message) {
  // Demo mode only marks the port open; it neither closes nor resolves anything, so a later Setup,
  // Write or Read sees Ok.
  if (demoMode_) {
    demoOpen_ = true;
    return Result(SerialStatus::Ok);
  }
  // Reopening first stops the old listener and line, so at most one listener ever posts for this
  // port.
  Close();
  const SerialStatus status =
      device_.Open(SerialDeviceName::Resolve(device, applicationFolder_), SerialLineSettings{});
  if (status != SerialStatus::Ok) return Result(status);
  // A message number of 0 selects kMsgSerialNotify.
  const unsigned posted = message != 0 ? message : kMsgSerialNotify;
  // The owner is moved into the callback, and the mask keeps only the low 16 bits of the events,
  // so wParam's high word is always 0.
  listener_.Start(device_, kListenedEvents, [owner = std::move(owner), posted](unsigned events) {
    // No line-error bits are known here beyond the event itself, so the high word stays 0.
    if (owner) owner(posted, static_cast<MessageParam>(events & 0xffffu));
  });
  return Result(SerialStatus::Ok);
}

int NotifyingSerialPort::Setup(int baudRate, int dataBits, char parity, int stopBits) {
  if (demoMode_) return Result(demoOpen_ ? SerialStatus::Ok : SerialStatus::NotOpen);
  // Starts from the current settings, so anything Setup does not name (such as flow control) stays
  // as Open set it.
  SerialLineSettings settings = device_.Settings();
  settings.baudRate = baudRate;
  settings.dataBits = dataBits;
  settings.parity = parity;
  settings.stopBits = stopBits;
  return Result(device_.Configure(settings));
}

int NotifyingSerialPort::Write(const std::uint8_t* data, std::size_t length, std::size_t& written,
                               int timeoutMs) {
  if (demoMode_) {
    written = demoOpen_ ? length : 0;
    return Result(demoOpen_ ? SerialStatus::Ok : SerialStatus::NotOpen);
  }
  return Result(device_.Write(data, length, written, timeoutMs));
}

int NotifyingSerialPort::Read(std::uint8_t* data, std::size_t length, std::size_t& got,
                              int timeoutMs) {
  got = 0;
  if (demoMode_) return Result(demoOpen_ ? SerialStatus::Ok : SerialStatus::NotOpen);
  const SerialStatus status = device_.Read(data, length, got, timeoutMs);
  // Nothing there is no failure for a non-blocking read.
  return Result(status == SerialStatus::TimedOut ? SerialStatus::Ok : status);
}

int NotifyingSerialPort::Purge() {
  if (demoMode_) return Result(demoOpen_ ? SerialStatus::Ok : SerialStatus::NotOpen);
  return Result(device_.Purge(true, true));
}

// In demo mode only demoOpen_ counts, whatever the device's state.
bool NotifyingSerialPort::IsOpen() const { return demoMode_ ? demoOpen_ : device_.IsOpen(); }

void NotifyingSerialPort::Close() {
  // The listener was started on device_, so it is stopped before the line closes under it;
  // demoOpen_ is cleared in both modes.
  listener_.Stop();
  device_.Close();
  demoOpen_ = false;
}

}  // namespace inkbridge
