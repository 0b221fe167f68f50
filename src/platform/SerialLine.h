#pragma once

#include <cstdint>
#include <string>

namespace inkbridge {

// What a serial operation came to. Every OS error of the serial layer is turned into one of these
// by SerialStatusFromErrno, so callers never look at errno themselves.
enum class SerialStatus {
  Ok = 0,
  NotOpen,
  NotFound,       // no such device, or a network adapter that refused the connection
  InUse,          // another program holds the line
  AccessDenied,
  BadSettings,    // a line setting this device cannot take
  TimedOut,
  HungUp,         // the peer closed the line or the device went away
  OutOfResources,
  Failed,
};

// A short English reason, for logs and the port check.
const char* SerialStatusText(SerialStatus status);
SerialStatus SerialStatusFromErrno(int error);
// The system's own words for an OS error, falling back to SerialStatusText when there is none.
std::string SerialErrorText(SerialStatus status, int osError);

// The line of a port. Parity is one of 'N', 'E', 'O', 'M', 'S'.
struct SerialLineSettings {
  int baudRate = 9600;
  char parity = 'N';
  int dataBits = 8;
  int stopBits = 1;
  bool ctsFlow = false;  // hold output while CTS is off (RTS drives input flow with it)
  bool dsrFlow = false;  // kept for the record: POSIX terminals have no DSR output flow
  bool dtrOn = true;
  bool rtsOn = true;

  bool operator==(const SerialLineSettings&) const = default;
};

struct SerialModemLines {
  bool cts = false;
  bool dsr = false;
  bool ring = false;
  bool carrier = false;
  bool dtr = false;
  bool rts = false;
};

// Port events, with the bit values the consoles' event masks have always used.
inline constexpr unsigned kSerialEventReceived = 0x0001;
inline constexpr unsigned kSerialEventFlagChar = 0x0002;
inline constexpr unsigned kSerialEventTransmitEmpty = 0x0004;
inline constexpr unsigned kSerialEventCts = 0x0008;
inline constexpr unsigned kSerialEventDsr = 0x0010;
inline constexpr unsigned kSerialEventCarrier = 0x0020;
inline constexpr unsigned kSerialEventBreak = 0x0040;
inline constexpr unsigned kSerialEventLineError = 0x0080;
inline constexpr unsigned kSerialEventRing = 0x0100;
inline constexpr unsigned kSerialEventAll = 0x01ff;

}  // namespace inkbridge
