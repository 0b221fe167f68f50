#include "bridge/BridgeBuilder.h"

#include <utility>

#include "app/DemoConsoleDriver.h"
#include "app/DocumentDriver.h"
#include "app/PressSystem.h"
#include "bridge/MissingConsoleDriver.h"
#include "devices/TouchscreenSync.h"
#include "komori/KomoriDriver.h"
#include "komori/KomoriProtocol.h"
#include "network/KbaDriver.h"
#include "network/WebArcnetDriver.h"
#include "serial/LoopLinkDriver.h"
#include "serial/ManWinDriver.h"
#include "serial/ShinoharaDriver.h"

namespace inkbridge {

namespace {

// The families that PressType splits in two: type 1 is the second console of the system, any
// other value the first, as the job reader takes it.
ConsoleProfile ByPressType(const LoopConfig& config, JobVariant job, const char* first,
                           SelectionVariant (*firstSelection)(), const char* second,
                           SelectionVariant (*secondSelection)()) {
  const bool isSecond = config.GetPressType() == 1;
  return {isSecond ? second : first, std::move(job),
          isSecond ? secondSelection() : firstSelection()};
}

}  // namespace

BridgeBuilder::BridgeBuilder(const LoopConfig& config, AppFolders folders, Shell& shell,
                             ActivityLog& log, Clock& clock, LanguageTable& languages,
                             std::string applicationTitle)
    : config_(config),
      folders_(std::move(folders)),
      shell_(shell),
      log_(log),
      clock_(clock),
      languages_(languages),
      applicationTitle_(std::move(applicationTitle)) {}

std::unique_ptr<ConsoleProtocol> BridgeBuilder::LinkFor(const ConsoleProfile& profile) const {
  if (PressSystem::Is(config_.GetSystem(), PressSystem::kManLoopLink)) {
    if (config_.GetPressType() == 1) {
      auto link = std::make_unique<ManWinDriver>(
          config_, folders_.applicationFolder, applicationTitle_, shell_, log_, clock_, languages_);
      link->SetTouchscreenActions(touchscreenActions_);
      link->SetTouchscreenRunner(std::make_unique<TouchscreenSync>(
          clock_, [&log = log_](int colour, const std::string& text) { log.LogText(text, colour); },
          folders_.applicationFolder));
      return link;
    }
    return std::make_unique<LoopLinkDriver>(config_, folders_.applicationFolder, applicationTitle_,
                                            shell_, log_, clock_, languages_);
  }
  if (PressSystem::Is(config_.GetSystem(), PressSystem::kShinohara)) {
    return std::make_unique<ShinoharaDriver>(config_, folders_.applicationFolder, applicationTitle_,
                                             shell_, log_, clock_);
  }
  if (PressSystem::Is(config_.GetSystem(), PressSystem::kKomori)) {
    return std::make_unique<KomoriDriver>(config_, folders_.applicationFolder, shell_, log_, clock_);
  }
  if (PressSystem::IsKba(config_.GetSystem())) {
    return std::make_unique<KbaDriver>(config_, log_, clock_);
  }
  // System 90 (PressType 0) works on the serial line and has no driver in this build yet.
  if (PressSystem::Is(config_.GetSystem(), PressSystem::kManLoopWeb) &&
      config_.GetPressType() == 1) {
    return std::make_unique<WebArcnetDriver>(config_, log_, clock_);
  }
  return std::make_unique<MissingConsoleDriver>("no console driver for " + profile.console +
                                              " in this build");
}

std::optional<JobVariant> BridgeBuilder::JobVariantFor(std::string_view pressSystem, int pressType,
                                                       int pqcType, int komoriType) {
  if (PressSystem::Is(pressSystem, PressSystem::kKomori)) {
    return KomoriProtocol::JobVariantFor(KomoriProtocolVariant(pqcType, komoriType));
  }
  return JobVariant::ForSystem(pressSystem, pressType);
}

std::optional<ConsoleProfile> BridgeBuilder::ProfileFor(const LoopConfig& config) {
  const std::string& system = config.GetSystem();
  std::optional<JobVariant> job =
      JobVariantFor(system, config.GetPressType(), config.GetPQCType(), config.GetKomoriType());
  if (!job) return std::nullopt;
  if (PressSystem::Is(system, PressSystem::kManLoopLink)) {
    return ByPressType(config, std::move(*job), "MAN LoopLink RCI console",
                       &SelectionVariant::ManLoopLink, "MAN LoopLink MAN WIN console",
                       &SelectionVariant::ManWin);
  }
  if (PressSystem::Is(system, PressSystem::kManLoopWeb)) {
    return ByPressType(config, std::move(*job), "MAN LoopWeb System 90 console",
                       &SelectionVariant::ManLoopWebSerial, "MAN LoopWeb System 95 console",
                       &SelectionVariant::ManLoopWebArcnet);
  }
  if (PressSystem::IsKba(system)) {
    const bool arcnet = PressSystem::Is(system, PressSystem::kKbaArcnet);
    return ConsoleProfile{std::string(arcnet ? PressSystem::kKbaArcnet : PressSystem::kKbaEthernet),
                          std::move(*job), SelectionVariant::Kba()};
  }
  if (PressSystem::Is(system, PressSystem::kKomori)) {
    std::string console = "Komori console, protocol " + std::to_string(job->komoriProtocol);
    return ConsoleProfile{std::move(console), std::move(*job), SelectionVariant::Komori()};
  }
  return ConsoleProfile{std::string(PressSystem::kShinohara), std::move(*job),
                        SelectionVariant::Shinohara()};
}

std::unique_ptr<ConsoleDriver> BridgeBuilder::Build() const {
  std::optional<ConsoleProfile> profile = ProfileFor(config_);
  std::unique_ptr<ConsoleProtocol> link;
  if (!profile) {
    // The driver still needs a job model; it never gets to use it, as its link never opens.
    profile =
        ConsoleProfile{"no console", JobVariant::ManLoopLink(), SelectionVariant::ManLoopLink()};
    link = std::make_unique<MissingConsoleDriver>(
        "unknown press system \"" + config_.GetSystem() +
        "\" (MAN LoopLink, MAN LoopWeb, KBA Arcnet, KBA Ethernet, Komori, Shinohara)");
  } else if (config_.GetDemoMode()) {
    link = std::make_unique<DemoConsoleDriver>(folders_.DemoKeysFile());
  } else {
    link = LinkFor(*profile);
  }
  return std::make_unique<DocumentDriver>(config_, folders_, std::move(*profile), std::move(link),
                                          shell_, log_, clock_, languages_);
}

}  // namespace inkbridge
