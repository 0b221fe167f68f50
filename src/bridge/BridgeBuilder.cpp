/*
 * Chooses the console link and job model for a configuration from the ConsoleFamilies table. It
 * wraps them in a DocumentDriver that shares the builder's folders, shell, log, clock and
 * languages.
 */
#include "bridge/BridgeBuilder.h"

#include <utility>

#include "app/DemoConsoleDriver.h"
#include "app/DocumentDriver.h"
#include "bridge/ConsoleFamilies.h"
#include "bridge/MissingConsoleDriver.h"

namespace inkbridge {

// folders_ is declared before context_, so it is initialised first and applicationFolder can be
// read from the moved-in folders.
BridgeBuilder::BridgeBuilder(const LoopConfig& config, AppFolders folders, Shell& shell,
                             ActivityLog& log, Clock& clock, LanguageTable& languages,
                             std::string applicationTitle)
    : folders_(std::move(folders)),
      context_{.config = config,
               .shell = shell,
               .log = log,
               .clock = clock,
               .languages = languages,
               .applicationFolder = folders_.applicationFolder,
               .applicationTitle = std::move(applicationTitle)} {}

// Looks the family up the same way Build does, so both give the same profile for a configuration.
std::optional<ConsoleProfile> BridgeBuilder::ProfileFor(const LoopConfig& config) {
  const ConsoleFamily* family = ConsoleFamilies::Find(config.GetSystem(), config.GetPressType());
  if (family == nullptr) return std::nullopt;
  return family->Profile(config.GetPQCType(), config.GetKomoriType());
}

std::unique_ptr<ConsoleDriver> BridgeBuilder::Build() const {
  const LoopConfig& config = context_.config;
  const ConsoleFamily* family = ConsoleFamilies::Find(config.GetSystem(), config.GetPressType());
  std::optional<ConsoleProfile> profile;
  std::unique_ptr<ConsoleProtocol> link;
  // An unknown system still gets a DocumentDriver. Its MissingConsoleDriver link carries a text
  // naming the configured system and every system the table knows.
  if (family == nullptr) {
    // The driver still needs a job model; it never gets to use it, as its link never opens.
    profile =
        ConsoleProfile{"no console", JobVariant::ManLoopLink(), SelectionVariant::ManLoopLink()};
    link = std::make_unique<MissingConsoleDriver>("unknown press system \"" + config.GetSystem() +
                                                  "\" (" + ConsoleFamilies::SystemList() + ")");
  } else {
    profile = family->Profile(config.GetPQCType(), config.GetKomoriType());
    // DemoMode replaces only the link; the job model still follows the configured family.
    if (config.GetDemoMode()) {
      link = std::make_unique<DemoConsoleDriver>(folders_.DemoKeysFile());
    } else {
      link = family->link(context_);
    }
  }
  // profile is set on both branches, so dereferencing it is valid here.
  return std::make_unique<DocumentDriver>(config, folders_, std::move(*profile), std::move(link),
                                          context_.shell, context_.log, context_.clock,
                                          context_.languages);
}

}  // namespace inkbridge
