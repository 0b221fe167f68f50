#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace inkbridge {

// What a new measurement log of the scan system makes the console do at once.
enum class MeasurementSync {
  kNothing,
  kRead,        // read the keys between the relay switches
  kReadKomori,  // connect the relay, read, and let the switch-box timer return it
  kAskTheLoop,  // leave a synchronise request that the next tick answers
};

// How the job loop of one console system differs from the others: its timer, the words of its log
// lines, its status file and a few rules. One loop serves every system; this record is all that
// sets them apart. The bridge hands it to the loop from the console's row of the family table.
struct SystemProfile {
  std::string system;  // "MAN LoopLink", "KBA Arcnet", ...

  unsigned timerId = 0;  // 0: nothing runs
  std::int64_t periodMs = 1000;
  // A second timer the system keeps (System 95: the ARCNET keep-alive counter); 0 for none.
  unsigned secondTimerId = 0;

  std::string writePresetStart;  // "Start LOOP Writing preset file data to the console"
  std::string writeUpdateStart;
  std::string writeStop;
  std::string readStart;
  std::string readStop;
  std::string resetText;  // "reset time set"; empty when the link is never reset

  // Where the loop reports each transfer in the commands folder ("statusCVLoopMAN.xml", ...).
  std::string statusFileName;
  // The web consoles rewrite "KeepAlive.xml" and rotate the log every four hours.
  bool keepAlive = false;
  // Komori: the job timer is off during a transfer; the optimised-transfer files follow a write.
  bool komori = false;
  // MAN WIN: the relays of both links go to rest at Stop.
  bool secondRelayPort = false;
  // MAN LoopLink (both consoles): the relay of the second link is set back at shutdown too.
  bool secondRelayAtShutdown = false;
  // MAN LoopLink: the operator's "Save File" writes the read-back file from the keys held.
  bool savesReadBackFile = false;
  // The MAN WIN console sits in the line between two stations: Stop leaves its ports open, so
  // the stations go on talking through the bridge while the loop is stopped.
  bool keepsLinkOnStop = false;
  // The notification window shows during a transfer.
  bool notifyDuringTransfer = false;
  // The loop starts even when the link does not open: it opens with the first exchange (KBA).
  bool startsWithoutLink = false;
  // The message of the console's poll between transfers, every 20 ms while the loop runs; 0 for
  // none. With pollsColortronicOnly only a Colortronic console (KBA_ConsoleType 1) is polled.
  unsigned consolePollMessage = 0;
  bool pollsColortronicOnly = false;
  MeasurementSync measurementSync = MeasurementSync::kNothing;
  // MAN WIN: when the suite reports the press synchronised, the keys it holds for the current job
  // become the keys the console is known to hold.
  bool takesSynchronisedKeys = false;

  // The profile of a system with its timer and status file, whose log lines carry word after
  // "LOOP" ("Start LOOP KBA Writing preset file data to the console"); no word, no infix.
  static SystemProfile Named(std::string_view system, unsigned timerId, std::string_view word,
                             std::string_view statusFileName);
  // The profile of a system no row describes: no timer, no status file, nothing runs.
  static SystemProfile Unknown(std::string_view system);
};

}  // namespace inkbridge
