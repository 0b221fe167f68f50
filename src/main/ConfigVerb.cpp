/*
 * Implements the config verb. It prepares a LoopApp for the chosen family, loads the configuration
 * read-only, and prints where each file was found. It then prints one row per configuration field
 * with its value and source, where the loader's note is joined with a remark from ContextNote.
 * Placeholder warnings go to stdout and configuration problems to stderr. The exit code is 2 when
 * Prepare fails or any problem is fatal, and 0 otherwise.
 */
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "app/ConfigCheck.h"
#include "app/LoopApp.h"
#include "app/LoopConfigFields.h"
#include "app/PressSystem.h"
#include "app/WebConsoleSettings.h"
#include "main/Verbs.h"
#include "platform/FileSystem.h"

namespace inkbridge {

namespace {

struct ConfigVerbOptions {
  std::string family;
};

// Text values are quoted so an empty or space-padded value stays visible in the table.
std::string Shown(const LoopConfigField& field, const LoopConfigValues& values) {
  std::string text = LoopConfigFields::Format(field, values);
  return field.type == ConfigValueType::Text ? "\"" + text + "\"" : text;
}

// Left-aligned columns of 24 and 40 characters; a longer key or value pushes the rest of the row
// right instead of being cut.
void PrintRow(const std::string& key, const std::string& value, const std::string& source) {
  std::printf("%-24s %-40s %s\n", key.c_str(), value.c_str(), source.c_str());
}

// Remarks that depend on more than the field itself.
std::string ContextNote(const LoopConfigField& field, const LoopApp& app) {
  const LoopConfig& config = app.config();
  std::string key = field.key;
  if (key == "Switchbox_Control" && config.GetDemoMode()) return "not used while DemoMode is on";
  // The web consoles refuse to start with a list too short; the operator reads why here first.
  const bool loopWeb = PressSystem::Is(config.GetSystem(), PressSystem::kManLoopWeb);
  if (key == "UnitIDs" && loopWeb) return WebConsoleSettings::UnitIdsProblem(config);
  // Node ids are checked only for press type 1 on the web console systems.
  if (key == "UnitsNodeIDs" && loopWeb && config.GetPressType() == 1) {
    return WebConsoleSettings::NodeIdsProblem(config);
  }
  // The note is empty when the configured system is one of the family's; otherwise it lists the
  // family's systems, joined by commas.
  if (key == "System") {
    for (const auto& system : app.family().Systems()) {
      if (PressSystem::Is(config.GetSystem(), system)) return {};
    }
    std::string note = "not a system of this family; the bridge starts with one of: ";
    auto systems = app.family().Systems();
    for (std::size_t i = 0; i < systems.size(); ++i) note += (i ? ", " : "") + systems[i];
    return note;
  }
  return {};
}

int Run(const ConfigVerbOptions& options) {
  LoopAppOptions appOptions;
  appOptions.family = options.family;
  LoopApp app(appOptions);
  std::string reason;
  if (!app.Prepare(reason)) {
    std::cerr << "inkbridge config: " << reason << "\n";
    return 2;
  }
  LoopConfig& config = app.config();
  // Read-only: the suite's files are read where they are and the INI file is not saved.
  config.Load(app.iniPath(), app.Locations(true));
  const ConfigImportReport& report = config.importReport();
  const ConfigLocations locations = app.Locations(true);

  auto presence = [](const std::string& path) {
    return FileSystem::Current().IsFile(path) ? std::string("present") : std::string("missing");
  };
  std::printf("Application folder    %s\n", app.applicationFolder().c_str());
  std::printf("Installation family   %s (%s)\n", app.family().OptionName(),
              app.familyReason().c_str());
  std::printf("INI file              %s (%s)\n", app.iniPath().c_str(),
              presence(app.iniPath()).c_str());
  std::printf("Documents             %s\n", locations.documents.c_str());
  std::printf("Application data      %s\n", locations.applicationData.c_str());
  // Says whether the folder came from NRVersion.txt or is the default, and names the version file
  // that was looked for.
  std::printf("Suite data folder     %s (%s)\n", app.suiteDataFolder().folder().c_str(),
              app.suiteDataFolder().fromVersionFile()
                  ? "from NRVersion.txt"
                  : ("default; no installation named in " +
                     SuiteDataFolder::VersionFilePath(locations.applicationData))
                        .c_str());
  // config.cfg is shown as read, else as present or missing; pressconnection.xml is shown as
  // parsed, found but unparsable, or missing.
  std::printf("config.cfg            %s (%s)\n", report.suiteConfigPath.c_str(),
              report.suiteConfigRead ? "read" : presence(report.suiteConfigPath).c_str());
  std::printf("pressconnection.xml   %s (%s)\n", report.pressConnectionPath.c_str(),
              report.pressConnectionParsed  ? "parsed"
              : report.pressConnectionFound ? "does not parse, ignored"
                                            : "missing");
  std::printf("\n");
  PrintRow("KEY", "VALUE", "SOURCE");
  for (const auto& field : LoopConfigFields::All()) {
    const ConfigOrigin& origin = config.OriginOf(field);
    std::string source = ConfigSourceName(origin.source);
    std::string note = origin.note;
    std::string context = ContextNote(field, app);
    // The loader's note and the context remark are joined with "; " and put in parentheses after
    // the source name.
    if (!context.empty()) note += (note.empty() ? "" : "; ") + context;
    if (!note.empty()) source += " (" + note + ")";
    PrintRow(field.key, Shown(field, config.values()), source);
  }
  std::string cockpit = LoopConfig::OptimizedTransferPath(app.applicationFolder());
  // Read from the application folder; the row says whether that file exists or the default
  // applies.
  int optimized = config.ReadOptimizedTransfer(app.applicationFolder());
  PrintRow("(optimised transfer)", std::to_string(optimized),
           FileSystem::Current().IsFile(cockpit) ? cockpit + ", read at every loop start"
                                                 : "default (" + cockpit + " missing)");
  PrintRow("(Komori job ids)", config.GetKomoriJobIds().empty() ? "none" : "set", "default");

  auto warnings = config.PlaceholderWarnings();
  if (!warnings.empty()) std::printf("\n");
  for (const auto& warning : warnings) std::printf("warning: %s\n", warning.c_str());
  // The values not taken as written, as the bridge logs them at its start.
  std::fflush(stdout);
  const std::vector<ConfigProblem> problems = ConfigCheck::Problems(config, app.family().Systems());
  for (const auto& problem : problems) std::cerr << "inkbridge config: " << problem.text << "\n";
  // Problems that are not fatal are only printed; the exit code stays 0.
  if (ConfigCheck::AnyFatal(problems)) {
    std::cerr << "inkbridge config: the bridge cannot start with this configuration\n";
    return 2;
  }
  return 0;
}

}  // namespace

void AddConfigVerb(CLI::App& app, int& exitCode) {
  // The options live in a shared_ptr that the callback copies, so they outlive this function and
  // the parser can fill family before the callback runs.
  auto options = std::make_shared<ConfigVerbOptions>();
  CLI::App* verb = app.add_subcommand(
      "config",
      "Show every configuration value the bridge would use here, and where it comes from "
      "(nothing is changed)");
  AddFamilyOption(*verb, options->family);
  verb->callback([options, &exitCode] { exitCode = Run(*options); });
}

}  // namespace inkbridge
