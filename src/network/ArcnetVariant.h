#pragma once

#include <string_view>

namespace inkbridge {

// What the consoles on the ARCNET adapter see differently of the one link: the texts of the same
// events, how often a write or a read is tried, and what an open does beyond the init. A text may
// name "{error}" (the system error of a device that did not open), "{code}" (the adapter's
// status, signed), "{unit}" (byte 1 of the payload sent), and "{source}", "{destination}",
// "{expected}" (nodes, in hexadecimal).
struct ArcnetVariant {
  // Open.
  std::string_view noDevice;     // the device did not open
  std::string_view initDone;     // appended to the status of an init that is done,
  std::string_view initForced;   // forced,
  std::string_view initPending;  // or pending
  std::string_view initRefused;  // the status of a refused init: the link stays closed
  bool logsInit = false;  // a forced or refused init goes to the activity log, with its meaning
  bool readsNetMapAtOpen = false;  // the check-in settings and the net map, logged, at open

  // Send. A write that timed out is tried again at once, one the adapter refused after a pause.
  int writeAttempts = 1;
  std::string_view writeNotOpen;
  std::string_view writeTimedOut;
  std::string_view writeWaitFailed;
  std::string_view writeRefused;

  // Receive.
  int readRetries = 0;  // a read the adapter refuses at once is tried again this often
  std::string_view readNotOpen;
  std::string_view readTimedOut;
  std::string_view readWaitFailed;
  std::string_view readFailed;
  std::string_view packetArrived;  // the text of a packet with a payload; empty leaves the text
  int highestStation = 255;        // the checked receive drops packets from 0 and above this
};

// The KBA console's link: the status collects each step of the open for the log, a write is tried
// three times, and a read that fails says how.
inline constexpr ArcnetVariant kKbaArcnet = {
    .noDevice = "Can't get a handle to Driver. Errorcode: {error}",
    .initDone = "create file#IOControl#Init succeed#",
    .initForced = "create file#IOControl F#forced#IOControl#Init succeed#",
    .initPending = "create file#IOControl F#pending#IOControl#Init succeed#",
    .initRefused = "Controller-Init fails. Errorcode {code}",
    .writeAttempts = 3,
    .writeNotOpen = "Failed write. Invalid handle.",
    .writeTimedOut = "Write operation timed out.",
    .writeWaitFailed = "Write operation wait failed.",
    .writeRefused = "Send fails. Error code {code}. Bytes written: 0",
    .readNotOpen = "Failed read. Invalid handle.",
    .readTimedOut = "Read timeout.",
    .readWaitFailed = "Wait failed.",
    .readFailed = "ReadFile failed. Error code: {code}.",
    .packetArrived = "",
};

// The System 95 web console's link, shared by its stations: the open logs the init and reads the
// net map, a write is tried once, and every failed read reads the same.
inline constexpr ArcnetVariant kWeb95Arcnet = {
    .noDevice = "failed Create File. Invalid handle.",
    .initDone = "",
    .initForced = "failed FARC init. Errorcode {code}",
    .initPending = "",
    .initRefused = "failed FARC init. Errorcode {code}",
    .logsInit = true,
    .readsNetMapAtOpen = true,
    .writeAttempts = 1,
    .writeNotOpen = "failed write overl Errorcode {code}.",
    .writeTimedOut = "failed write overl Errorcode {code}.",
    .writeWaitFailed = "failed write overl Errorcode {code}.",
    .writeRefused = "Send fails. Unit {unit}. Errorcode {code}. write 0",
    .readRetries = 3,
    .readNotOpen = "failed overlResult Errorcode {code}.",
    .readTimedOut = "failed overlResult Errorcode {code}.",
    .readWaitFailed = "failed overlResult Errorcode {code}.",
    .readFailed = "failed overlResult Errorcode {code}.",
    .packetArrived = "start PCK {source} {destination} __ {expected}",
    .highestStation = 8,
};

}  // namespace inkbridge
