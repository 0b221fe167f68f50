#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/SwitchBox.h"
#include "exchange/LogSink.h"
#include "platform/Clock.h"
#include "platform/ProcessLauncher.h"

namespace inkbridge {

// The switch-box part of the configuration, as plain values.
struct SwitchBoxSettings {
  // Switchbox_Control as the configuration reports it (its getter is already off in DemoMode).
  bool control = false;
  bool demoMode = false;
  int relayNumber = 2;  // relays in the box, 2 or 4
  int relayPort1 = 1;   // relay of the console link, 1..4
  int relayPort2 = 2;   // relay of the second link, 1..4
  std::string ip;       // Switchbox_IP
  // RelaySwitchBox::CompanionPath(program files, SuiteDataFolder).
  std::string companionPath;
  // RelaySwitchBox::CommandFolder(documents, SuiteDataFolder).
  std::string commandFolder;
};

// The network relay box that lets a press share its console line between the console computer and
// the bridge. The bridge never talks to the box: its companion program owns the connection and
// executes the commands the bridge leaves in "command.sbcmd". Position 0 puts the line on the
// bridge's side while it talks to the console, position 1 is the rest position.
class RelaySwitchBox final : public SwitchBox {
 public:
  static constexpr std::string_view kCompanionName = "VIZorevuVuzUdedori.exe";
  static constexpr std::string_view kCommandFileName = "command.sbcmd";
  static constexpr int kLaunchAttempts = 4;
  static constexpr std::int64_t kLaunchPauseMs = 1000;
  static constexpr std::int64_t kSendPauseMs = 500;
  static constexpr int kPositionAttempts = 5;
  static constexpr std::int64_t kPositionPauseMs = 100;

  RelaySwitchBox(SwitchBoxSettings settings, ProcessLauncher& processes, Clock& clock,
                 LogSink log);

  // program files + SuiteDataFolder + "CVSwitchboxControl/VIZorevuVuzUdedori.exe"; empty when a
  // folder is missing or SuiteDataFolder (read from a file of the suite) would step out with "..".
  static std::string CompanionPath(std::string_view programFilesFolder,
                                   std::string_view suiteDataFolder);
  // documents + SuiteDataFolder + "CVSwitchboxControl", with the same refusal.
  static std::string CommandFolder(std::string_view documentsFolder,
                                   std::string_view suiteDataFolder);

  // 4 minus the relay port on a box of 4 relays, else the relay port minus 1.
  static int RelayIndex(int relayNumber, int relayPort);
  // "setrelaypos," index "," and "1"/"0" for position 1/0, inverted on a box of 4 relays.
  static std::string PositionCommand(int relayNumber, int relayPort, int position);
  // "setrelaymode," index "," and "e" for mode 1, "s" for mode 0.
  static std::string ModeCommand(int relayNumber, int relayPort, int mode);
  static std::string CommandFileText(std::string_view command);
  // Four dot-separated decimal numbers of at most three digits, each up to 255.
  static bool IsDottedIpv4(std::string_view text);

  // Switchbox_Control on and DemoMode off: only then is anything written or started.
  bool InUse() const override;
  bool companionStarted() const { return companionStarted_; }

  // Starts the companion with the arguments Switchbox_IP and "8" unless it runs already, up to four
  // attempts one second apart. True when it runs. Once it could not be started, the rest of the
  // exchange (until the relays are back at rest) neither tries nor logs again.
  bool EnsureCompanionRuns();

  // port 1 is the console link's relay (Switchbox_RelayPort1), port 2 the second link's.
  // Each returns 1 when the box is not in use or the command was handed to a running companion,
  // 0 when the command file could not be written or the companion does not run.
  int SetRelayPosition(int position, int port) override;
  int SetRelayMode(int mode, int port);
  // Writes the command file (replacing the last one) and gives a running companion 500 ms.
  int Send(std::string_view command);

  // Dialog start: make sure the companion runs.
  void Start();
  // Window close: mode 0 for port 1 (and port 2 when secondPort), then end the companion.
  void Shutdown(bool secondPort);

  // Around a console access: both relays to position 0, and back to 1. 1 when both succeeded.
  int SwitchToConsole() override;
  int SwitchToRest(bool secondPort) override;
  // Komori synchronisation: port 1 to position 0, up to five attempts 100 ms apart (one when the
  // companion cannot be started), logging "pos on 3" and "pos res %d". Returns the last result.
  int ConnectForSynchronisation() override;
  // The switch-box return timer: port 1 (and port 2 when secondPort) to position 1, up to five
  // attempts 100 ms apart (one when the companion cannot be started), logging "pos off" and
  // "pos res %d". Returns port 1's last result. It ends the exchange, as SwitchToRest does.
  int ReturnToRest(bool secondPort) override;

 private:
  int RelayPortOf(int port) const;
  bool CompanionRuns();
  void EndCompanion();
  void EndExchange();

  SwitchBoxSettings settings_;
  ProcessLauncher& processes_;
  Clock& clock_;
  LogSink log_;
  int launchedPid_ = -1;
  bool companionStarted_ = false;
  // The companion could not be started in this exchange.
  bool companionUnavailable_ = false;
};

}  // namespace inkbridge
