#pragma once

#include <string>
#include <vector>

#include "app/LoopConfig.h"

namespace inkbridge {

// One thing wrong with a configuration, as the operator reads it: the file, the key, the value
// written and the value the bridge uses instead.
struct ConfigProblem {
  std::string text;
  // The bridge cannot work with it (the file holds no setting at all, the system is none of the
  // family's, a console port is no number): it does not start. Otherwise the value in force is used
  // and the bridge goes on.
  bool fatal = false;
};

// Checks the INI file a configuration was loaded from against what the load made of it. The
// loader corrects in silence, as the installations expect; this is where the operator hears of
// it, once: the "config" verb prints the problems and the bridge logs them at start.
class ConfigCheck {
 public:
  // config: loaded from its INI file (config.iniPath()), the suite's overrides applied;
  // systems: the press systems of the installation's family. No file, no problem: a family named
  // on the command line starts on the defaults.
  static std::vector<ConfigProblem> Problems(const LoopConfig& config,
                                             const std::vector<std::string>& systems);
  static bool AnyFatal(const std::vector<ConfigProblem>& problems);
};

}  // namespace inkbridge
