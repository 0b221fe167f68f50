#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace inkbridge {

// How the job loop of one console system differs from the others: its timer, the words of its log
// lines, its status file and a few rules. One loop serves every system; this record is all that
// sets them apart.
struct SystemProfile {
  std::string system;  // "MAN LoopLink", "KBA Arcnet", ...
  int pressType = 0;

  unsigned timerId = 0;
  std::int64_t periodMs = 1000;
  // A second timer the system keeps (System 95: the ARCNET keep-alive counter); 0 for none.
  unsigned secondTimerId = 0;
  // The job timer stays off in DemoMode (the KBA systems).
  bool noTimerInDemo = false;

  std::string writePresetStart;  // "Start LOOP Writing preset file data to the console"
  std::string writeUpdateStart;
  std::string writeStop;
  std::string readStart;
  std::string readStop;
  std::string resetText;  // "reset time set"; empty when the link is never reset

  std::string statusFileName;  // "statusCVLoopMAN.xml", ...
  // A preset found while PresetActive is 0 is logged "Preset not active!" and left alone.
  bool presetNeedsActive = false;
  // The web consoles rewrite "KeepAlive.xml" and rotate the log every four hours.
  bool keepAlive = false;
  // Komori: the job timer is off during a transfer; the optimised-transfer files follow a write.
  bool komori = false;
  // MAN WIN: the relays of both links go to rest at Stop.
  bool secondRelayPort = false;
  // The MAN WIN console sits in the line between two stations: Stop leaves its ports open, so
  // the stations go on talking through the bridge while the loop is stopped.
  bool keepsLinkOnStop = false;
  // The notification window shows during a transfer.
  bool notifyDuringTransfer = false;

  // The profile of a system; an unknown system gives a profile with timerId 0 (nothing runs).
  static SystemProfile For(std::string_view system, int pressType);
};

}  // namespace inkbridge
