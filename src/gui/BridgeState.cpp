/*
 * Copies what the window shows of the bridge into plain values on the loop thread. This covers the
 * settings, the folders, the installation's systems and languages, the dialog's running state and
 * its diagnostics, and how the console is reached. BridgeState::Take calls ConsoleState::Take, so
 * both snapshots are read from the same configuration object.
 */
#include "gui/BridgeState.h"

#include "bridge/BridgeSession.h"
#include "i18n/LanguageFolder.h"
#include "platform/SerialDeviceName.h"

namespace inkbridge {

namespace {

std::string SerialPorts(const LoopConfig& config, const std::string& folder) {
  std::string text;
  for (int port : {config.GetCOM1(), config.GetCOM2()}) {
    // Ports of zero or less count as unset and are skipped; two set ports are joined with "; ".
    if (port <= 0) continue;
    if (!text.empty()) text += "; ";
    const std::string name = SerialDeviceName::ForPort(port);
    text += name + " (" + SerialDeviceName::Describe(name, folder) + ")";
  }
  return text.empty() ? "no serial port is set" : text;
}

// How the configured system reaches its console, in the settings' own terms.
std::string ConsoleDevice(const LoopConfig& config, const std::string& folder) {
  // Demo mode wins over every system. Only a MAN LoopWeb of press type 1 uses ARCNET; other MAN
  // presses, and any system not matched here, fall back to the serial ports.
  if (config.GetDemoMode()) return "demo: no device is opened";
  const std::string& system = config.GetSystem();
  if (system == "KBA Ethernet") {
    return "TCP " + config.GetKBAIPAdress() + ":" + std::to_string(config.GetKBAIPPort());
  }
  if (system == "KBA Arcnet") return "ARCNET " + config.GetKBADriverName();
  if (system == "MAN LoopWeb" && config.GetPressType() == 1) {
    return "ARCNET " + config.GetDriverName();
  }
  return SerialPorts(config, folder);
}

}  // namespace

ConsoleState ConsoleState::Take(BridgeSession& session) {
  const LoopConfig& config = session.app().config();
  ConsoleState console;
  console.system = config.GetSystem();
  console.device = ConsoleDevice(config, session.app().applicationFolder());
  console.linkOpen = session.bridge().driver().LinkOpen();
  return console;
}

BridgeState BridgeState::Take(BridgeSession& session) {
  LoopApp& app = session.app();
  const LoopConfig& config = app.config();
  BridgeState state;
  state.settings = SettingsValues::Of(config);
  state.units = config.GetUnits();
  state.inkKeys = config.GetInkKeys();
  state.perfector = config.GetPerfector();
  state.systems = app.family().Systems();
  state.languages = LanguageFolder::LanguageNames(app.applicationFolder(), Clock::System());
  state.folders = session.folders();
  state.logPath = app.log().LogPath();
  state.console = ConsoleState::Take(session);
  MainDialog& dialog = session.dialog();
  state.running = dialog.running();
  state.saveFile = dialog.profile().savesReadBackFile;
  for (const std::string& name : dialog.Diagnostics()) {
    // An empty question means the command runs without asking first.
    state.diagnostics.push_back({name, dialog.DiagnosticQuestion(name)});
  }
  return state;
}

}  // namespace inkbridge
