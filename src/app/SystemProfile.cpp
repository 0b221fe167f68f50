#include "app/SystemProfile.h"

#include "app/LoopMessages.h"
#include "exchange/StatusFile.h"

namespace inkbridge {

namespace {

// The log lines of a system whose texts only carry its name after "LOOP".
void NamedTexts(SystemProfile& p, const std::string& word) {
  const std::string infix = word.empty() ? "" : word + " ";
  p.writePresetStart = "Start LOOP " + infix + "Writing preset file data to the console";
  p.writeUpdateStart = "Start LOOP " + infix + "Writing update file data to the console";
  p.writeStop = "Stop LOOP " + infix + "Writing preset file data to the console";
  p.readStart = "Start LOOP " + infix + "Getting data from the console";
  p.readStop = "Stop LOOP " + infix + "Getting data from the console";
}

}  // namespace

SystemProfile SystemProfile::For(std::string_view system, int pressType) {
  SystemProfile p;
  p.system = std::string(system);
  p.pressType = pressType;
  p.statusFileName = StatusFile::NameFor(system);

  if (system == "MAN LoopLink" && pressType != 1) {
    p.timerId = kTimerManRci;
    NamedTexts(p, "");
    p.resetText = "reset time set";
  } else if (system == "MAN LoopLink") {
    p.timerId = kTimerManWindows;
    NamedTexts(p, "MANW");
    p.resetText = "resetw time set";
    p.secondRelayPort = true;
    p.keepsLinkOnStop = true;
  } else if (system == "MAN LoopWeb" && pressType != 1) {
    p.timerId = kTimerWebSerial;
    NamedTexts(p, "");
    p.keepAlive = true;
    p.presetNeedsActive = true;
    p.notifyDuringTransfer = true;
  } else if (system == "MAN LoopWeb") {
    p.timerId = kTimerWebArcnet;
    p.secondTimerId = kTimerArcnetKeepAlive;
    NamedTexts(p, "Arcnet");
    // The System 95 read-back keeps the words of the KBA loop it was built from.
    p.readStart = "Start LOOP KBA Getting data from the console";
    p.readStop = "Stop LOOP KBA Getting data from the console";
    p.keepAlive = true;
  } else if (system == "KBA Arcnet" || system == "KBA Ethernet") {
    p.timerId = kTimerKba;
    p.noTimerInDemo = true;
    NamedTexts(p, "KBA");
    p.presetNeedsActive = true;
  } else if (system == "Komori") {
    p.timerId = kTimerKomori;
    p.periodMs = kKomoriTickPeriodMs;
    NamedTexts(p, "Komori");
    p.komori = true;
  } else if (system == "Shinohara") {
    p.timerId = kTimerShinohara;
    NamedTexts(p, "Shinohara");
  }
  return p;
}

}  // namespace inkbridge
