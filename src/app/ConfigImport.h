#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/ConfigLocations.h"
#include "platform/Clock.h"

namespace inkbridge {

class LoopConfig;
class XmlNode;

// The suite's own settings laid over the INI file's at every load: the exchange folders from its
// "config.cfg", the press data from its "pressconnection.xml". The suite's files are read through
// ".sil" copies beside them, since the suite may be writing them at that moment.
class ConfigImport {
 public:
  // Imports "config.cfg", completes drive-relative paths, imports "pressconnection.xml", applies
  // the corrections again, and saves the INI file when "pressconnection.xml" parsed (never in
  // read-only mode). Fills the config's import report.
  static void Run(LoopConfig& config, const ConfigLocations& locations, Clock& clock);

  // The exchange folders from "config.cfg". True when the file held text.
  static bool ImportSuiteConfig(LoopConfig& config, const ConfigLocations& locations, Clock& clock);
  // Completes each exchange folder that begins with "/" or "\" (see ConfiguredPath).
  static void ResolvePaths(LoopConfig& config, std::string_view applicationData);
  // Applies the children of the root of a parsed "pressconnection.xml".
  static void ApplyPressConnection(LoopConfig& config, const XmlNode& root);

  // The value of name in config.cfg text, whose entries are name "=" value "$;": the text between
  // the "=" and the "$;". nullopt when no complete entry has that name.
  static std::optional<std::string> SuiteValue(std::string_view text, std::string_view name);

  static std::string SuiteConfigPath(const ConfigLocations& locations);
  static std::string PressConnectionPath(const ConfigLocations& locations);
};

}  // namespace inkbridge
