#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ConfigLocations.h"
#include "app/LoopConfigFields.h"
#include "app/LoopConfigValues.h"
#include "documents/JobSettings.h"
#include "platform/Clock.h"

namespace inkbridge {

class IniFile;

// Where a field's value in force came from, with a word on any rule that changed it.
struct ConfigOrigin {
  ConfigSource source = ConfigSource::Default;
  std::string note;
};

// What the last load found of the suite's files.
struct ConfigImportReport {
  std::string suiteConfigPath;
  bool suiteConfigRead = false;  // config.cfg held text
  std::string pressConnectionPath;
  bool pressConnectionFound = false;
  bool pressConnectionParsed = false;
  bool saved = false;
};

// The configuration of the bridge: the INI file of the installation family (section "GENERAL"),
// overridden by the suite's "config.cfg" and "pressconnection.xml". One object serves the whole
// process; every part reads it through the getters.
class LoopConfig {
 public:
  static constexpr const char* kSection = "GENERAL";

  LoopConfig();

  // Resets every field, reads every key of iniPath in order with its default and correction, then
  // applies the suite's files (ConfigImport), which save the file when "pressconnection.xml"
  // parses. Never fails: missing files leave the defaults.
  void Load(std::string_view iniPath, const ConfigLocations& locations,
            Clock& clock = Clock::System());
  // Only the INI part of Load.
  void LoadIni(std::string_view iniPath);
  // The INI part from a profile already read; its path is the one the configuration saves to.
  void LoadIni(const IniFile& ini);
  // Writes the INI file anew (replacing the old one in one step) with the keys of the system in
  // force. False when it could not be written.
  bool Save() const;
  // withNotes: a comment line before each key says what it is, for the file of a new installation.
  bool SaveTo(std::string_view iniPath, bool withNotes = false) const;

  const std::string& iniPath() const { return iniPath_; }
  IniFileKind iniFileKind() const { return fileKind_; }
  const LoopConfigValues& values() const { return values_; }
  const ConfigOrigin& OriginOf(const LoopConfigField& field) const;
  const ConfigImportReport& importReport() const { return importReport_; }
  void SetImportReport(ConfigImportReport report) { importReport_ = std::move(report); }

  // Sets a field from the suite's files. False for an unknown key or a key of the other type.
  bool AssignInteger(std::string_view key, int value, ConfigSource source);
  bool AssignText(std::string_view key, std::string value, ConfigSource source);
  // Adds a remark to a field's origin (for the "config" verb).
  void Remark(std::string_view key, std::string_view note);
  // Runs every key's correction again on the values in force, so values the suite set obey the
  // same rules as the INI file's.
  void ApplyCorrections();

  // One line for each placeholder address in force where it would be used.
  std::vector<std::string> PlaceholderWarnings() const;

  // The cockpit's optimised-transfer value: the integer between "<OPTIMIZED_TRANSFER>" and
  // "</OPTIMIZED_TRANSFER>" in applicationFolder + "/../RIDadaduv/riDadaduv.ini", 0 when absent.
  // Read again at every loop start.
  int ReadOptimizedTransfer(std::string_view applicationFolder);
  static std::string OptimizedTransferPath(std::string_view applicationFolder);
  int GetOptimizedTransfer() const { return optimizedTransfer_; }

  // The Komori job ids; the preset and read-back jobs are the entries at Komori_PresetID and
  // Komori_ReadbackID, or those ids themselves when the list has no such entry.
  void SetKomoriJobIds(std::vector<int> ids) { komoriJobIds_ = std::move(ids); }
  const std::vector<int>& GetKomoriJobIds() const { return komoriJobIds_; }
  int GetKomoriPresetJob() const;
  int GetKomoriReadbackJob() const;

  bool GetDemoMode() const { return values_.demoMode; }
  void SetDemoMode(bool on) { values_.demoMode = on; }
  // LastDate: empty when unset, else six comma-separated numbers.
  const std::string& GetLastDate() const { return values_.lastDate; }
  void SetLastDate(std::string value) { values_.lastDate = std::move(value); }
  const std::string& GetLang() const { return values_.lang; }
  void SetLang(std::string value) { values_.lang = std::move(value); }
  const std::string& GetSystem() const { return values_.system; }
  void SetSystem(std::string value) { values_.system = std::move(value); }
  const std::string& GetPathPresetRCV() const { return values_.pathPresetRcv; }
  void SetPathPresetRCV(std::string value) { values_.pathPresetRcv = std::move(value); }
  const std::string& GetPathLoopKeysSND() const { return values_.pathLoopKeysSnd; }
  void SetPathLoopKeysSND(std::string value) { values_.pathLoopKeysSnd = std::move(value); }
  const std::string& GetPathLoopKeysRCV() const { return values_.pathLoopKeysRcv; }
  void SetPathLoopKeysRCV(std::string value) { values_.pathLoopKeysRcv = std::move(value); }
  const std::string& GetPathScanSND() const { return values_.pathScanSnd; }
  void SetPathScanSND(std::string value) { values_.pathScanSnd = std::move(value); }
  const std::string& GetPathScanRCV() const { return values_.pathScanRcv; }
  void SetPathScanRCV(std::string value) { values_.pathScanRcv = std::move(value); }
  const std::string& GetPathCommands() const { return values_.pathCommands; }
  void SetPathCommands(std::string value) { values_.pathCommands = std::move(value); }
  const std::string& GetPathCurrentJob() const { return values_.pathCurrentJob; }
  void SetPathCurrentJob(std::string value) { values_.pathCurrentJob = std::move(value); }
  const std::string& GetPathSynchronize() const { return values_.pathSynchronize; }
  void SetPathSynchronize(std::string value) { values_.pathSynchronize = std::move(value); }
  const std::string& GetPathScanSystem() const { return values_.pathScanSystem; }
  void SetPathScanSystem(std::string value) { values_.pathScanSystem = std::move(value); }
  int GetCOM1() const { return values_.com1; }
  void SetCOM1(int port) { values_.com1 = port; }
  int GetCOM2() const { return values_.com2; }
  void SetCOM2(int port) { values_.com2 = port; }
  int GetCOMSynchronize() const { return values_.comSynchronize; }
  void SetCOMSynchronize(int port) { values_.comSynchronize = port; }
  int GetPresetActive() const { return values_.presetActive; }
  int GetInkKeys() const { return values_.inkKeys; }
  int GetUnits() const { return values_.units; }
  int GetMaxRange() const { return values_.maxRange; }
  bool GetHandshake() const { return values_.handshake; }
  int GetPressType() const { return values_.pressType; }
  void SetPressType(int type) { values_.pressType = type; }
  int GetPerfector() const { return values_.perfector; }
  int GetMachineID() const { return values_.machineId; }
  bool GetDriverManagement() const { return values_.driverManagement; }
  const std::string& GetUnitIDs() const { return values_.unitIds; }
  int GetOvenDoorStatus() const { return values_.ovenDoorStatus; }
  bool GetReverseKeysFrontSend() const { return values_.reverseKeysFrontSend; }
  bool GetReverseKeysBackSend() const { return values_.reverseKeysBackSend; }
  bool GetReverseKeysFrontReceive() const { return values_.reverseKeysFrontReceive; }
  bool GetReverseKeysBackReceive() const { return values_.reverseKeysBackReceive; }
  // Units, InkKeys, MaxRange and the four reverse flags, as the job readers and writers take them.
  JobSettings GetJobSettings() const;
  int GetKeepAliveTimer() const { return values_.keepAliveTimer; }
  int GetSyncDelay() const { return values_.syncDelay; }
  int GetHoursForResetSerial() const { return values_.hoursForResetSerial; }
  int GetLoopDelay() const { return values_.loopDelay; }
  int GetScanSystem() const { return values_.scanSystem; }
  void SetScanSystem(int value) { values_.scanSystem = value; }
  const std::string& GetDriverName() const { return values_.driverName; }
  const std::string& GetUnitsNodeIDs() const { return values_.unitsNodeIds; }
  // The bridge's own node on the System 95 ARCNET.
  int GetOwnNodeID() const { return values_.ownNodeId; }
  int GetKBAConsoleType() const { return values_.kbaConsoleType; }
  const std::string& GetKBADriverName() const { return values_.kbaDriverName; }
  int GetKBANodeID() const { return values_.kbaNodeId; }
  int GetKBAMachineNodeID() const { return values_.kbaMachineNodeId; }
  const std::string& GetKBAIPAdress() const { return values_.kbaIpAddress; }
  int GetKBAIPPort() const { return values_.kbaIpPort; }
  bool GetKBADynamicKeys() const { return values_.kbaDynamicKeys; }
  bool GetKBASyncOnTransfer() const { return values_.kbaSyncOnTransfer; }
  bool GetKBAConnectOneTime() const { return values_.kbaConnectOneTime; }
  int GetPostTransferTimeout() const { return values_.postTransferTimeout; }
  int GetWaitAnswerSync() const { return values_.waitAnswerSync; }
  int GetKMSOn() const { return values_.kmsOn; }
  int GetPQCType() const { return values_.pqcType; }
  int GetKomoriType() const { return values_.komoriType; }
  int GetFBTransferCombined() const { return values_.fbTransferCombined; }
  int GetKomoriPresetID() const { return values_.komoriPresetId; }
  int GetKomoriReadbackID() const { return values_.komoriReadbackId; }
  bool GetKomoriVarnish() const { return values_.komoriVarnish; }
  bool GetKomoriSend2Keys() const { return values_.komoriSend2Keys; }
  int GetKomoriB19P() const { return values_.komoriB19P; }
  int GetKomoriB19I() const { return values_.komoriB19I; }
  int GetSwitchboxRelayNumber() const { return values_.switchboxRelayNumber; }
  int GetSwitchboxRelayPort1() const { return values_.switchboxRelayPort1; }
  int GetSwitchboxRelayPort2() const { return values_.switchboxRelayPort2; }
  const std::string& GetSwitchboxIP() const { return values_.switchboxIp; }
  int GetSwitchboxTimeout() const { return values_.switchboxTimeout; }
  // Whether the switch box is used: never while DemoMode is on, and never for a console that is
  // not on a serial line the box could switch (the KBA consoles, the System 95 web console).
  bool GetSwitchboxControl() const {
    return values_.switchboxControl && !values_.demoMode &&
           LoopConfigFields::UsesSwitchbox(values_);
  }
  // The stored setting, whatever DemoMode and the system say (for the settings page and the save).
  bool GetSwitchboxControlSetting() const { return values_.switchboxControl; }
  bool GetAvailableLogs() const { return values_.availableLogs; }
  int GetTouchscreenControl() const { return values_.touchscreenControl; }
  int GetTouchscreenWidth() const { return values_.touchscreenWidth; }
  int GetTouchscreenHeight() const { return values_.touchscreenHeight; }
  const std::string& GetTouchscreenIP() const { return values_.touchscreenIp; }
  int GetTouchscreenPort() const { return values_.touchscreenPort; }
  const std::string& GetTouchscreenSync() const { return values_.touchscreenSync; }

 private:
  void Reset();
  int KomoriJobAt(int id) const;
  ConfigOrigin& OriginAt(const LoopConfigField& field);

  std::string iniPath_;
  IniFileKind fileKind_ = IniFileKind::Other;
  LoopConfigValues values_;
  std::vector<ConfigOrigin> origins_;
  ConfigImportReport importReport_;
  int optimizedTransfer_ = 0;
  std::vector<int> komoriJobIds_;
};

}  // namespace inkbridge
