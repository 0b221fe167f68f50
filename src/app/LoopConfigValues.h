#pragma once

#include <string>

namespace inkbridge {

// The addresses in force when the configuration names none: documentation addresses (RFC 5737)
// that reach no device, so a bridge that was never set up says so instead of talking to a stranger.
inline constexpr const char* kPlaceholderSwitchboxIp = "192.0.2.10";
inline constexpr const char* kPlaceholderKbaPressIp = "192.0.2.20";

// Every INI-backed field of the configuration with its default. Defaults that depend on the INI
// file (MaxRange, SyncDelay) or on other fields (Perfector) are set by the loader.
struct LoopConfigValues {
  bool demoMode = false;
  std::string lastDate;
  std::string lang = "English";
  std::string system;
  std::string pathPresetRcv = "..\\press1\\xml\\preset";
  std::string pathLoopKeysSnd = "..\\press1\\xml\\keyin";
  std::string pathLoopKeysRcv = "..\\press1\\xml\\keyout";
  std::string pathScanSnd = "..\\press1\\xmldensity";
  std::string pathScanRcv = "..\\press1\\xmldensity\\tmp";
  std::string pathCommands = "..\\..\\ColvaneMove\\Commands";
  std::string pathCurrentJob = "..\\currentjob";
  std::string pathSynchronize = "..\\..\\ColvaneMove\\Commands";
  std::string pathScanSystem;
  int com1 = 0;
  int com2 = 0;
  int comSynchronize = 0;
  int presetActive = 0;
  int inkKeys = 34;
  int units = 6;
  int maxRange = 250;
  bool handshake = true;
  int pressType = 1;
  int perfector = 6;
  int machineId = 53;
  bool driverManagement = false;
  std::string unitIds;
  int ovenDoorStatus = 0;
  bool reverseKeysFrontSend = false;
  bool reverseKeysBackSend = false;
  bool reverseKeysFrontReceive = false;
  bool reverseKeysBackReceive = false;
  int keepAliveTimer = 300;
  int syncDelay = 30;
  int hoursForResetSerial = 0;
  int loopDelay = 15;
  int scanSystem = 0;
  std::string driverName;
  std::string unitsNodeIds;
  int ownNodeId = 100;
  int kbaConsoleType = 0;
  std::string kbaDriverName = "FARCPCI";
  int kbaNodeId = 101;
  int kbaMachineNodeId = 130;
  std::string kbaIpAddress = kPlaceholderKbaPressIp;
  int kbaIpPort = 0;
  bool kbaDynamicKeys = false;
  bool kbaSyncOnTransfer = true;
  bool kbaConnectOneTime = true;
  int postTransferTimeout = 0;
  int waitAnswerSync = 2;
  int kmsOn = 0;
  int pqcType = 4;
  int komoriType = 1;
  int fbTransferCombined = 0;
  int komoriPresetId = 1;
  int komoriReadbackId = 1;
  bool komoriVarnish = false;
  bool komoriSend2Keys = false;
  int komoriB19P = 1;
  int komoriB19I = 1;
  int switchboxRelayNumber = 2;
  int switchboxRelayPort1 = 1;
  int switchboxRelayPort2 = 2;
  std::string switchboxIp = kPlaceholderSwitchboxIp;
  int switchboxTimeout = 0;
  bool switchboxControl = true;
  bool availableLogs = false;
  int touchscreenControl = 0;
  int touchscreenWidth = 1024;
  int touchscreenHeight = 768;
  std::string touchscreenIp;
  int touchscreenPort = 0;
  std::string touchscreenSync;
};

}  // namespace inkbridge
