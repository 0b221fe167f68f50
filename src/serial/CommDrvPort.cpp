/*
 * Checks a port by opening it and closing it again. The SerialStatus of the open is turned into
 * the old library's result code, and CommDrvErrorText then turns that code into text and the
 * success flag.
 */
#include "serial/CommDrvPort.h"

#include <utility>

#include "platform/SerialDevice.h"
#include "platform/SerialDeviceName.h"
#include "serial/CommDrvErrorText.h"

namespace inkbridge {

CommDrvPort::CommDrvPort(std::string applicationFolder)
    : applicationFolder_(std::move(applicationFolder)) {}

// A value outside the listed statuses falls through to -6.
int CommDrvPort::OpenResultCode(SerialStatus status) {
  switch (status) {
    case SerialStatus::Ok: return 0;
    case SerialStatus::InUse: return -1;          // "Port already open!"
    case SerialStatus::NotFound: return -2;       // "No port available!"
    case SerialStatus::AccessDenied: return -3;   // "Port invalid!"
    case SerialStatus::OutOfResources: return -8; // "Out of resources!"
    case SerialStatus::NotOpen: return -9;        // "Port not open!"
    case SerialStatus::BadSettings: return -16;   // "Invalid baudrate!"
    case SerialStatus::TimedOut:
    case SerialStatus::HungUp:
    case SerialStatus::Failed:
      return -17;  // "Error reading/writing serial port!"
  }
  return -6;  // "Unknown Error!"
}

bool CommDrvPort::CheckPort(int portNumber, std::string& error) const {
  error.clear();
  // Numbers below 1 are rejected before any device is touched, with a text of their own rather
  // than a table entry.
  if (portNumber < 1) {
    error = kInvalidPortNumber;
    return false;
  }
  SerialDevice device;
  const SerialStatus status = device.Open(
      SerialDeviceName::Resolve(SerialDeviceName::ForPort(portNumber), applicationFolder_),
      SerialLineSettings{9600, 'N', 8, 1});
  // Closed whatever the open returned, so the check never holds the port.
  device.Close();
  // Ok maps to 0, which gives true and an empty error.
  return CommDrvErrorText(OpenResultCode(status), error);
}

}  // namespace inkbridge
