#include "gui/BridgeState.h"

#include "bridge/BridgeSession.h"
#include "i18n/LanguageFolder.h"

namespace inkbridge {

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
  MainDialog& dialog = session.dialog();
  state.running = dialog.running();
  state.saveFile = dialog.profile().savesReadBackFile;
  for (const std::string& name : dialog.Diagnostics()) {
    state.diagnostics.push_back({name, dialog.DiagnosticQuestion(name)});
  }
  return state;
}

}  // namespace inkbridge
