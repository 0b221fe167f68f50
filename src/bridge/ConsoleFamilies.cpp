#include "bridge/ConsoleFamilies.h"

#include <memory>

#include "app/LoopMessages.h"
#include "app/PressSystem.h"
#include "devices/TouchscreenSync.h"
#include "komori/KomoriDriver.h"
#include "komori/KomoriProtocol.h"
#include "network/KbaDriver.h"
#include "network/WebArcnetDriver.h"
#include "serial/LoopLinkDriver.h"
#include "serial/ManWinDriver.h"
#include "serial/ShinoharaDriver.h"
#include "serial/Web90Driver.h"

namespace inkbridge {

namespace {

// The job loops, one per row that has a loop of its own. The status file is the suite's name
// for the family: both MAN systems report in the same file.

constexpr std::string_view kManStatus = "statusCVLoopMAN.xml";

SystemProfile ManRciLoop() {
  SystemProfile p = SystemProfile::Named(PressSystem::kManLoopLink, kTimerManRci, "", kManStatus);
  p.resetText = "reset time set";
  p.secondRelayAtShutdown = true;
  p.savesReadBackFile = true;
  p.measurementSync = MeasurementSync::kRead;
  return p;
}

SystemProfile ManWinLoop() {
  SystemProfile p =
      SystemProfile::Named(PressSystem::kManLoopLink, kTimerManWindows, "MANW", kManStatus);
  p.resetText = "resetw time set";
  p.secondRelayPort = true;
  p.secondRelayAtShutdown = true;
  p.savesReadBackFile = true;
  p.keepsLinkOnStop = true;
  p.measurementSync = MeasurementSync::kRead;
  p.takesSynchronisedKeys = true;
  return p;
}

SystemProfile System90Loop() {
  SystemProfile p = SystemProfile::Named(PressSystem::kManLoopWeb, kTimerWebSerial, "", kManStatus);
  p.keepAlive = true;
  p.notifyDuringTransfer = true;
  return p;
}

SystemProfile System95Loop() {
  SystemProfile p =
      SystemProfile::Named(PressSystem::kManLoopWeb, kTimerWebArcnet, "Arcnet", kManStatus);
  p.secondTimerId = kTimerArcnetKeepAlive;
  // The System 95 read-back keeps the words of the KBA loop it was built from.
  p.readStart = "Start LOOP KBA Getting data from the console";
  p.readStop = "Stop LOOP KBA Getting data from the console";
  p.keepAlive = true;
  p.measurementSync = MeasurementSync::kAskTheLoop;
  // The stations may send their keys on their own; they are taken between transfers.
  p.consolePollMessage = kMsgSystem95Poll;
  return p;
}

template <const std::string_view& system>
SystemProfile KbaLoop() {
  SystemProfile p = SystemProfile::Named(system, kTimerKba, "KBA", "statusCVLoopKBANet.xml");
  p.measurementSync = MeasurementSync::kRead;
  p.startsWithoutLink = true;
  p.consolePollMessage = kMsgKbaPoll;
  p.pollsColortronicOnly = true;
  return p;
}

SystemProfile KomoriLoop() {
  SystemProfile p =
      SystemProfile::Named(PressSystem::kKomori, kTimerKomori, "Komori", "statusCVLoopKomori.xml");
  p.periodMs = kKomoriTickPeriodMs;
  p.komori = true;
  p.measurementSync = MeasurementSync::kReadKomori;
  return p;
}

SystemProfile ShinoharaLoop() {
  return SystemProfile::Named(PressSystem::kShinohara, kTimerShinohara, "Shinohara",
                              "statusCVLoopShinohara.xml");
}

// The drivers.

template <typename Driver>
std::unique_ptr<ConsoleProtocol> Make(const DriverContext& context) {
  return std::make_unique<Driver>(context);
}

// The MAN WIN console replays its synchronisations on the console computer's touch screen.
std::unique_ptr<ConsoleProtocol> MakeManWin(const DriverContext& context) {
  auto driver = std::make_unique<ManWinDriver>(context);
  driver->SetTouchscreenRunner(std::make_unique<TouchscreenSync>(
      context.clock,
      [&log = context.log](int colour, const std::string& text) { log.LogText(text, colour); },
      context.applicationFolder));
  return driver;
}

// The job variants; only Komori's depends on the configured types.

template <JobVariant (*variant)()>
JobVariant Fixed(int /*pqcType*/, int /*komoriType*/) {
  return variant();
}

JobVariant KomoriJob(int pqcType, int komoriType) {
  return KomoriProtocol::JobVariantFor(KomoriProtocolVariant(pqcType, komoriType));
}

using enum PressTypes;
using enum InactivePreset;

// Where the loop skips an inactive preset (System 90, KBA) it is left alone; the consoles that
// take the colour sequence of a preset they do not write load it; System 95 writes it anyway.
const ConsoleFamily kFamilies[] = {
    {PressSystem::kManLoopLink, kFirst, "MAN LoopLink RCI console",
     &Fixed<&JobVariant::ManLoopLink>, &SelectionVariant::ManLoopLink, kColoursOnly, &ManRciLoop,
     &Make<LoopLinkDriver>},
    {PressSystem::kManLoopLink, kSecond, "MAN LoopLink MAN WIN console",
     &Fixed<&JobVariant::ManWin>, &SelectionVariant::ManWin, kColoursOnly, &ManWinLoop,
     &MakeManWin},
    {PressSystem::kManLoopWeb, kFirst, "MAN LoopWeb System 90 console",
     &Fixed<&JobVariant::ManLoopWebSerial>, &SelectionVariant::ManLoopWebSerial, kLeftAlone,
     &System90Loop, &Make<Web90Driver>},
    {PressSystem::kManLoopWeb, kSecond, "MAN LoopWeb System 95 console",
     &Fixed<&JobVariant::ManLoopWebArcnet>, &SelectionVariant::ManLoopWebArcnet, kSentAnyway,
     &System95Loop, &Make<WebArcnetDriver>},
    {PressSystem::kKbaArcnet, kAny, PressSystem::kKbaArcnet, &Fixed<&JobVariant::Kba>,
     &SelectionVariant::Kba, kLeftAlone, &KbaLoop<PressSystem::kKbaArcnet>, &Make<KbaDriver>},
    {PressSystem::kKbaEthernet, kAny, PressSystem::kKbaEthernet, &Fixed<&JobVariant::Kba>,
     &SelectionVariant::Kba, kLeftAlone, &KbaLoop<PressSystem::kKbaEthernet>, &Make<KbaDriver>},
    {PressSystem::kKomori, kAny, "Komori console", &KomoriJob, &SelectionVariant::Komori,
     kColoursOnly, &KomoriLoop, &Make<KomoriDriver>},
    {PressSystem::kShinohara, kAny, PressSystem::kShinohara, &Fixed<&JobVariant::Shinohara>,
     &SelectionVariant::Shinohara, kColoursOnly, &ShinoharaLoop, &Make<ShinoharaDriver>},
};

}  // namespace

std::span<const ConsoleFamily> ConsoleFamilies::All() {
  return kFamilies;
}

const ConsoleFamily* ConsoleFamilies::Find(std::string_view system, int pressType) {
  for (const ConsoleFamily& family : kFamilies) {
    if (family.Matches(system, pressType)) return &family;
  }
  return nullptr;
}

SystemProfile ConsoleFamilies::LoopProfileFor(std::string_view system, int pressType) {
  const ConsoleFamily* family = Find(system, pressType);
  if (family == nullptr || family->system != system) return SystemProfile::Unknown(system);
  return family->loop();
}

std::string ConsoleFamilies::SystemList() {
  std::string list;
  std::string_view last;
  for (const ConsoleFamily& family : kFamilies) {
    if (family.system == last) continue;
    if (!list.empty()) list += ", ";
    list += family.system;
    last = family.system;
  }
  return list;
}

}  // namespace inkbridge
