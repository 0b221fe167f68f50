#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/AppFolders.h"
#include "app/ConsoleDriver.h"
#include "app/ConsoleFamily.h"
#include "app/ConsoleProtocol.h"
#include "app/ConsoleProfile.h"
#include "app/DriverContext.h"
#include "app/LoopConfig.h"
#include "app/Shell.h"
#include "app/TouchscreenActions.h"
#include "documents/JobVariant.h"
#include "i18n/LanguageTable.h"
#include "log/ActivityLog.h"
#include "platform/Clock.h"

namespace inkbridge {

// Puts the console driver of the configured PressSystem and PressType together from its row of
// ConsoleFamilies: the job reader, writer and file selection of its console family, and the
// console's own driver, built on one DriverContext. In DemoMode the
// link is the demo console for every family. A console this build has no link for gets one that
// never opens and says so.
class BridgeBuilder {
 public:
  // Everything given must outlive the drivers built. applicationTitle starts the window titles a
  // link sets when it reports a problem.
  BridgeBuilder(const LoopConfig& config, AppFolders folders, Shell& shell, ActivityLog& log,
                Clock& clock = Clock::System(),
                LanguageTable& languages = LanguageTable::Instance(),
                std::string applicationTitle = "inkbridge");

  // The touch-screen actions the MAN WIN console replays; they must outlive the drivers built.
  void SetTouchscreenActions(const TouchscreenActions* actions) {
    context_.touchscreenActions = actions;
  }

  // Never null. Does not open the link: the loop does (ConsoleDriver::OpenLink).
  std::unique_ptr<ConsoleDriver> Build() const;

  // The console family of a configuration; nullopt for a PressSystem that names none.
  static std::optional<ConsoleProfile> ProfileFor(const LoopConfig& config);

 private:
  AppFolders folders_;
  DriverContext context_;
};

}  // namespace inkbridge
