/*
 * Turns OS error numbers into SerialStatus values, and statuses or OS errors into text for people.
 * SerialErrorText prefers the system's own wording and falls back to the fixed English text.
 */
#include "platform/SerialLine.h"

#include <cerrno>
#include <cstring>

namespace inkbridge {

const char* SerialStatusText(SerialStatus status) {
  switch (status) {
    case SerialStatus::Ok: return "done";
    case SerialStatus::NotOpen: return "the port is not open";
    case SerialStatus::NotFound: return "no such device";
    case SerialStatus::InUse: return "the device is in use by another program";
    case SerialStatus::AccessDenied: return "access to the device was denied";
    case SerialStatus::BadSettings: return "the device does not take these line settings";
    case SerialStatus::TimedOut: return "timed out";
    case SerialStatus::HungUp: return "the line was hung up";
    case SerialStatus::OutOfResources: return "out of resources";
    case SerialStatus::Failed: return "the device reported an error";
  }
  // Reached only for a value outside the listed enumerators, such as one made by a cast.
  return "the device reported an error";
}

std::string SerialErrorText(SerialStatus status, int osError) {
  // With no OS error, the fixed status text is all there is.
  if (osError == 0) return SerialStatusText(status);
  char buffer[256] = {};
  // The GNU strerror_r may hand back its own static text instead of filling the buffer.
  const char* text = ::strerror_r(osError, buffer, sizeof buffer);
  // A null or empty result falls back to the status text.
  return text != nullptr && *text != '\0' ? std::string(text) : std::string(SerialStatusText(status));
}

SerialStatus SerialStatusFromErrno(int error) {
  switch (error) {
    case 0: return SerialStatus::Ok;
    case ENOENT:
    case ENOTDIR:
    // A refused or unreachable network adapter counts as NotFound, the same as a missing device
    // path.
    case ECONNREFUSED:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EADDRNOTAVAIL:
      return SerialStatus::NotFound;
    case EBUSY:
    case EWOULDBLOCK:  // a lock held by another open of the line
      return SerialStatus::InUse;
    case EACCES:
    case EPERM:
      return SerialStatus::AccessDenied;
    case EINVAL:
    case ENOTTY:
      return SerialStatus::BadSettings;
    case ETIMEDOUT:
      return SerialStatus::TimedOut;
    // Losing a tty device (EIO, ENXIO, ENODEV) and losing a TCP connection (EPIPE, ECONNRESET,
    // ENOTCONN) both read as HungUp, so callers treat the two alike.
    case EIO:
    case ENXIO:
    case ENODEV:
    case EPIPE:
    case ECONNRESET:
    case ENOTCONN:
      return SerialStatus::HungUp;
    case EMFILE:
    case ENFILE:
    case ENOMEM:
    case ENOBUFS:
      return SerialStatus::OutOfResources;
    // Every error not listed above becomes Failed.
    default:
      return SerialStatus::Failed;
  }
}

}  // namespace inkbridge
