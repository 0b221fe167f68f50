#include "app/LoopConfigFields.h"

#include <algorithm>
#include <cctype>

#include "app/PressSystem.h"
#include "platform/CaselessCompare.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"

namespace inkbridge {

namespace {

using V = LoopConfigValues;
using T = ConfigValueType;

constexpr const char* kSection = "GENERAL";

// --- conditions on the system -------------------------------------------------------------------

bool IsLoopLink(const V& v) { return PressSystem::Is(v.system, PressSystem::kManLoopLink); }
bool IsLoopWeb(const V& v) { return PressSystem::Is(v.system, PressSystem::kManLoopWeb); }
bool IsKbaArcnet(const V& v) { return PressSystem::Is(v.system, PressSystem::kKbaArcnet); }
bool IsKbaEthernet(const V& v) { return PressSystem::Is(v.system, PressSystem::kKbaEthernet); }
bool IsKba(const V& v) { return PressSystem::IsKba(v.system); }
bool IsKomori(const V& v) { return PressSystem::Is(v.system, PressSystem::kKomori); }
bool IsWeb95(const V& v) { return IsLoopWeb(v) && v.pressType == 1; }
bool IsWeb90(const V& v) { return IsLoopWeb(v) && v.pressType == 0; }
bool IsManWin(const V& v) { return IsLoopLink(v) && v.pressType == 1; }
bool IsMan(const V& v) { return IsLoopLink(v) || IsLoopWeb(v); }

// --- rules of single keys -----------------------------------------------------------------------

int MaxRangeDefault(const V&, IniFileKind file) { return file == IniFileKind::Other ? 250 : 100; }
int SyncDelayDefault(const V&, IniFileKind file) { return file == IniFileKind::Komori ? 10 : 30; }
int PerfectorDefault(const V& v, IniFileKind) { return v.units; }

int InRangeOr(int value, int low, int high, int otherwise) {
  return value >= low && value <= high ? value : otherwise;
}

int CorrectPresetActive(int value, const V&, IniFileKind) { return InRangeOr(value, 0, 2, 0); }
// The job model holds at most 100 keys a unit.
int CorrectInkKeys(int value, const V&, IniFileKind) {
  return value <= 0 ? 34 : std::min(value, 100);
}
int CorrectUnits(int value, const V&, IniFileKind) { return value <= 0 ? 6 : std::min(value, 12); }
int CorrectMaxRange(int value, const V& v, IniFileKind file) {
  if (value > 0) return value;
  return file == IniFileKind::Komori ? 200 : MaxRangeDefault(v, file);
}
int CorrectPerfector(int value, const V& v, IniFileKind) {
  return value < 0 || value > v.units ? v.units : value;
}
int CorrectMachineId(int value, const V& v, IniFileKind) { return v.pressType == 1 ? 53 : value; }
// The bridge's node on the System 95 ARCNET: 100 is clear of the stations and of the keep-alive
// node on the consoles it was set up for.
int CorrectOwnNodeId(int value, const V&, IniFileKind) { return InRangeOr(value, 1, 255, 100); }
int CorrectLoopDelay(int value, const V& v, IniFileKind) {
  return v.pressType == 0 && value < 100 ? 100 : value;
}
int CorrectScanSystem(int value, const V&, IniFileKind) { return InRangeOr(value, 0, 5, 0); }
int CorrectSyncOnTransfer(int value, const V& v, IniFileKind) {
  return v.kbaDynamicKeys ? value : 1;
}
int CorrectPqcType(int value, const V&, IniFileKind) {
  return value == 3 || value == 4 ? value : 4;
}
int CorrectRelayNumber(int value, const V&, IniFileKind) {
  return value == 2 || value == 4 ? value : 2;
}
int CorrectRelayPort1(int value, const V&, IniFileKind) { return InRangeOr(value, 1, 4, 1); }
int CorrectRelayPort2(int value, const V&, IniFileKind) { return InRangeOr(value, 1, 4, 2); }

std::string CorrectLang(std::string value) { return value.empty() ? "English" : value; }

// Exactly four dot-separated parts, or the placeholder address.
std::string CorrectSwitchboxIp(std::string value) {
  std::size_t dots = 0;
  for (char c : value) dots += c == '.' ? 1 : 0;
  return dots == 3 ? value : kPlaceholderSwitchboxIp;
}

// Six comma-separated numbers, or unset.
std::string CorrectLastDate(std::string value) {
  int parts = 1;
  bool digits = false;
  for (char c : value) {
    if (c == ',') {
      if (!digits) return std::string();
      ++parts;
      digits = false;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      digits = true;
    } else if (c != ' ') {
      return std::string();
    }
  }
  return parts == 6 && digits ? value : std::string();
}

bool ReadKbaConsoleType(const V& v, const IniFile&) { return IsKba(v); }
bool ReadKbaArcnet(const V& v, const IniFile&) { return IsKbaArcnet(v); }
bool ReadKbaNodes(const V& v, const IniFile& ini) {
  return IsKbaArcnet(v) && !ini.GetString(kSection, "KBA_DriverName", "").empty();
}
bool ReadKbaEthernet(const V& v, const IniFile&) { return IsKbaEthernet(v); }
bool ReadKbaPort(const V& v, const IniFile& ini) {
  return IsKbaEthernet(v) && !ini.GetString(kSection, "KBA_IPAdress", "").empty();
}

bool DriverNameEmpty(const V& v) { return v.kbaDriverName.empty(); }
void ForceArcnetDefaults(V& v) {
  v.kbaDriverName = "FARCPCI";
  v.kbaNodeId = 101;
  v.kbaMachineNodeId = 130;
  v.syncDelay = 30;
}
bool PressIpEmpty(const V& v) { return v.kbaIpAddress.empty(); }
void ForceEthernetDefaults(V& v) {
  v.kbaIpAddress = kPlaceholderKbaPressIp;
  v.kbaIpPort = 5010;
  v.maxRange = 100;
  v.syncDelay = 5;
}

// --- who uses a key, and when it is saved -------------------------------------------------------

// The consoles on a first serial line: every one but the KBA and System 95 consoles.
bool UsesCom1(const V& v) { return !IsKba(v) && !IsWeb95(v); }
bool UsesCom2(const V& v) { return IsManWin(v) || IsWeb90(v) || IsKomori(v); }
bool SaveCom2(const V& v) { return !IsKbaArcnet(v); }

}  // namespace

const char* ConfigSourceName(ConfigSource source) {
  switch (source) {
    case ConfigSource::Default: return "default";
    case ConfigSource::Ini: return "INI";
    case ConfigSource::ConfigCfg: return "config.cfg";
    case ConfigSource::PressConnection: return "pressconnection.xml";
  }
  return "";
}

IniFileKind IniFileKindOf(std::string_view iniPath) {
  std::string name = FileSystem::FileName(iniPath);
  if (CaselessCompare::Equal(name, "CVLoopKBANet.ini")) return IniFileKind::KbaNetwork;
  if (CaselessCompare::Equal(name, "CVLoopKomori.ini")) return IniFileKind::Komori;
  return IniFileKind::Other;
}

const std::vector<LoopConfigField>& LoopConfigFields::All() {
  static const std::vector<LoopConfigField> fields = {
      {.key = "DemoMode", .type = T::FlagIsOne, .member = &V::demoMode},
      {.key = "LastDate", .type = T::Text, .member = &V::lastDate, .correctText = CorrectLastDate},
      {.key = "Lang", .type = T::Text, .member = &V::lang, .correctText = CorrectLang},
      {.key = "System", .type = T::Text, .member = &V::system},
      {.key = "PathPresetRCV", .type = T::Text, .member = &V::pathPresetRcv},
      {.key = "PathLoopKeysSND", .type = T::Text, .member = &V::pathLoopKeysSnd},
      {.key = "PathLoopKeysRCV", .type = T::Text, .member = &V::pathLoopKeysRcv},
      {.key = "PathScanSND", .type = T::Text, .member = &V::pathScanSnd},
      {.key = "PathScanRCV", .type = T::Text, .member = &V::pathScanRcv},
      {.key = "PathCommands", .type = T::Text, .member = &V::pathCommands},
      {.key = "PathCurrentJob", .type = T::Text, .member = &V::pathCurrentJob},
      {.key = "PathSynchronize", .type = T::Text, .member = &V::pathSynchronize},
      {.key = "PathScanSystem", .type = T::Text, .member = &V::pathScanSystem},
      {.key = "COM1", .type = T::Integer, .member = &V::com1, .usedWhen = UsesCom1},
      {.key = "COM2", .type = T::Integer, .member = &V::com2, .usedWhen = UsesCom2},
      {.key = "COM_Synchronize", .type = T::Integer, .member = &V::comSynchronize,
       .usedWhen = IsManWin},
      {.key = "PresetActive", .type = T::Integer, .member = &V::presetActive,
       .correct = CorrectPresetActive},
      {.key = "InkKeys", .type = T::Integer, .member = &V::inkKeys, .correct = CorrectInkKeys},
      {.key = "Units", .type = T::Integer, .member = &V::units, .correct = CorrectUnits},
      {.key = "MaxRange", .type = T::Integer, .member = &V::maxRange,
       .defaultFor = MaxRangeDefault, .correct = CorrectMaxRange},
      {.key = "Handshake", .type = T::FlagIsOne, .member = &V::handshake, .usedWhen = IsWeb90},
      {.key = "PressType", .type = T::Integer, .member = &V::pressType, .usedWhen = IsMan},
      {.key = "Perfector", .type = T::Integer, .member = &V::perfector,
       .defaultFor = PerfectorDefault, .correct = CorrectPerfector},
      {.key = "MachineID", .type = T::Integer, .member = &V::machineId,
       .correct = CorrectMachineId, .usedWhen = IsLoopWeb},
      {.key = "DriverManagement", .type = T::FlagNonZero, .member = &V::driverManagement,
       .usedWhen = IsLoopWeb},
      {.key = "UnitIDs", .type = T::Text, .member = &V::unitIds, .usedWhen = IsLoopWeb},
      {.key = "OvenDoorStatus", .type = T::Integer, .member = &V::ovenDoorStatus,
       .usedWhen = IsWeb90},
      {.key = "ReverseKeysFrontSend", .type = T::FlagNonZero, .member = &V::reverseKeysFrontSend},
      {.key = "ReverseKeysBackSend", .type = T::FlagNonZero, .member = &V::reverseKeysBackSend},
      {.key = "ReverseKeysFrontReceive", .type = T::FlagNonZero,
       .member = &V::reverseKeysFrontReceive},
      {.key = "ReverseKeysBackReceive", .type = T::FlagNonZero,
       .member = &V::reverseKeysBackReceive},
      {.key = "KeepAliveTimer", .type = T::Integer, .member = &V::keepAliveTimer,
       .usedWhen = IsWeb95},
      {.key = "SyncDelay", .type = T::Integer, .member = &V::syncDelay,
       .defaultFor = SyncDelayDefault},
      {.key = "HoursForResetSerial", .type = T::Integer, .member = &V::hoursForResetSerial},
      {.key = "LoopDelay", .type = T::Integer, .member = &V::loopDelay,
       .correct = CorrectLoopDelay, .usedWhen = IsLoopLink},
      {.key = "ScanSystem", .type = T::Integer, .member = &V::scanSystem,
       .correct = CorrectScanSystem},
      {.key = "DriverName", .type = T::Text, .member = &V::driverName, .usedWhen = IsWeb95},
      {.key = "UnitsNodeIDs", .type = T::Text, .member = &V::unitsNodeIds, .usedWhen = IsWeb95},
      {.key = "OwnNodeID", .type = T::Integer, .member = &V::ownNodeId,
       .correct = CorrectOwnNodeId, .usedWhen = IsWeb95},
      {.key = "KBA_ConsoleType", .type = T::Integer, .member = &V::kbaConsoleType,
       .readWhen = ReadKbaConsoleType, .usedWhen = IsKba},
      {.key = "KBA_DriverName", .type = T::Text, .member = &V::kbaDriverName,
       .readWhen = ReadKbaArcnet, .textReadDefault = "", .forceWhen = DriverNameEmpty,
       .force = ForceArcnetDefaults,
       .forced = "KBA_DriverName,KBA_NodeID,KBA_MachineNodeID,SyncDelay",
       .usedWhen = IsKbaArcnet},
      {.key = "KBA_NodeID", .type = T::Integer, .member = &V::kbaNodeId, .readWhen = ReadKbaNodes,
       .usedWhen = IsKbaArcnet},
      {.key = "KBA_MachineNodeID", .type = T::Integer, .member = &V::kbaMachineNodeId,
       .readWhen = ReadKbaNodes, .usedWhen = IsKbaArcnet},
      {.key = "KBA_IPAdress", .type = T::Text, .member = &V::kbaIpAddress,
       .readWhen = ReadKbaEthernet, .textReadDefault = "", .forceWhen = PressIpEmpty,
       .force = ForceEthernetDefaults, .forced = "KBA_IPAdress,KBA_IPPort,MaxRange,SyncDelay",
       .usedWhen = IsKbaEthernet},
      {.key = "KBA_IPPort", .type = T::Integer, .member = &V::kbaIpPort, .readWhen = ReadKbaPort,
       .usedWhen = IsKbaEthernet},
      // Both KBA links check the keys after a transfer when KBA_SyncOnTransfer says so, and
      // KBA_DynamicKeys decides whether that setting holds at all.
      {.key = "KBA_DynamicKeys", .type = T::FlagIsOne, .member = &V::kbaDynamicKeys,
       .usedWhen = IsKba},
      {.key = "KBA_SyncOnTransfer", .type = T::FlagIsOne, .member = &V::kbaSyncOnTransfer,
       .correct = CorrectSyncOnTransfer, .usedWhen = IsKba},
      {.key = "KBA_ConnectOneTime", .type = T::FlagIsOne, .member = &V::kbaConnectOneTime,
       .usedWhen = IsKbaEthernet},
      {.key = "PostTransferTimeout", .type = T::Integer, .member = &V::postTransferTimeout,
       .usedWhen = IsKomori},
      {.key = "WaitAnswerSync", .type = T::Integer, .member = &V::waitAnswerSync,
       .usedWhen = IsKomori},
      {.key = "KMS_ON", .type = T::Integer, .member = &V::kmsOn, .usedWhen = IsKomori},
      {.key = "PQC_Type", .type = T::Integer, .member = &V::pqcType, .correct = CorrectPqcType,
       .usedWhen = IsKomori},
      {.key = "Komori_Type", .type = T::Integer, .member = &V::komoriType, .usedWhen = IsKomori},
      {.key = "FB_transfer_combined", .type = T::Integer, .member = &V::fbTransferCombined,
       .usedWhen = IsKomori},
      {.key = "Komori_PresetID", .type = T::Integer, .member = &V::komoriPresetId,
       .usedWhen = IsKomori},
      {.key = "Komori_ReadbackID", .type = T::Integer, .member = &V::komoriReadbackId,
       .usedWhen = IsKomori},
      {.key = "Komori_Varnish", .type = T::FlagIsOne, .member = &V::komoriVarnish,
       .usedWhen = IsKomori},
      {.key = "Komori_Send2Keys", .type = T::FlagIsOne, .member = &V::komoriSend2Keys,
       .usedWhen = IsKomori},
      {.key = "Komori_B19_P", .type = T::Integer, .member = &V::komoriB19P, .usedWhen = IsKomori},
      {.key = "Komori_B19_I", .type = T::Integer, .member = &V::komoriB19I, .usedWhen = IsKomori},
      {.key = "Switchbox_RelayNumber", .type = T::Integer, .member = &V::switchboxRelayNumber,
       .correct = CorrectRelayNumber, .usedWhen = UsesSwitchbox},
      {.key = "Switchbox_RelayPort1", .type = T::Integer, .member = &V::switchboxRelayPort1,
       .correct = CorrectRelayPort1, .usedWhen = UsesSwitchbox},
      {.key = "Switchbox_RelayPort2", .type = T::Integer, .member = &V::switchboxRelayPort2,
       .correct = CorrectRelayPort2, .usedWhen = UsesSwitchbox},
      {.key = "Switchbox_IP", .type = T::Text, .member = &V::switchboxIp,
       .correctText = CorrectSwitchboxIp, .usedWhen = UsesSwitchbox},
      {.key = "Switchbox_Timeout", .type = T::Integer, .member = &V::switchboxTimeout,
       .usedWhen = UsesSwitchbox},
      {.key = "Switchbox_Control", .type = T::FlagIsOne, .member = &V::switchboxControl,
       .usedWhen = UsesSwitchbox},
      {.key = "AvailableLogs", .type = T::FlagIsOne, .member = &V::availableLogs},
      {.key = "CVTouchscreen_Control", .type = T::Integer, .member = &V::touchscreenControl,
       .usedWhen = IsManWin},
      {.key = "CVTouchscreen_Width", .type = T::Integer, .member = &V::touchscreenWidth,
       .usedWhen = IsManWin},
      {.key = "CVTouchscreen_Height", .type = T::Integer, .member = &V::touchscreenHeight,
       .usedWhen = IsManWin},
      {.key = "CVTouchscreen_IP", .type = T::Text, .member = &V::touchscreenIp,
       .usedWhen = IsManWin},
      {.key = "CVTouchscreen_Port", .type = T::Integer, .member = &V::touchscreenPort,
       .usedWhen = IsManWin},
      {.key = "CVTouchscreen_Sync", .type = T::Text, .member = &V::touchscreenSync,
       .usedWhen = IsManWin},
  };
  return fields;
}

const std::vector<LoopConfigFields::SaveEntry>& LoopConfigFields::SaveOrder() {
  static const std::vector<SaveEntry> order = {
      {"DemoMode"},
      {"COM1", UsesCom1},
      {"COM2", SaveCom2},
      {"PathPresetRCV"},
      // Every console stores the keys it reads in the current-job folder, and every loop start
      // clears the synchronisation folder: without these two keys a saved file would have the
      // bridge store and clear in the default folders instead.
      {"PathCurrentJob"},
      {"PathSynchronize"},
      {"PathLoopKeysSND"},
      {"PathLoopKeysRCV"},
      {"PathScanSND"},
      {"PathScanRCV"},
      {"PathCommands"},
      {"PresetActive"},
      {"Units"},
      {"InkKeys"},
      {"Perfector"},
      {"MaxRange"},
      {"Lang"},
      {"System"},
      {"ReverseKeysFrontSend"},
      {"ReverseKeysBackSend"},
      {"ReverseKeysFrontReceive"},
      {"ReverseKeysBackReceive"},
      {"SyncDelay"},
      {"HoursForResetSerial"},
      {"ScanSystem"},
      {"PathScanSystem"},
      // Written for LoopLink too: the file is rewritten whole, and without it an RCI console
      // (PressType 0) would come back as a Windows console after the first save.
      {"PressType", IsLoopLink},
      {"LoopDelay", IsLoopLink},
      {"COM_Synchronize", IsLoopLink},
      {"CVTouchscreen_Control", IsLoopLink},
      {"CVTouchscreen_Width", IsLoopLink},
      {"CVTouchscreen_Height", IsLoopLink},
      {"CVTouchscreen_IP", IsLoopLink},
      {"CVTouchscreen_Port", IsLoopLink},
      {"CVTouchscreen_Sync", IsLoopLink},
      {"DriverManagement", IsLoopWeb},
      {"PressType", IsLoopWeb},
      {"MachineID", IsLoopWeb},
      {"UnitIDs", IsLoopWeb},
      {"OvenDoorStatus", IsWeb90},
      {"Handshake", IsWeb90},
      {"DriverName", IsWeb95},
      {"UnitsNodeIDs", IsWeb95},
      {"KeepAliveTimer", IsWeb95},
      {"OwnNodeID", IsWeb95},
      // The console type is written for both KBA links: without it a Colortronic console over
      // TCP would come back as a Densitronic one after a save, and its poll would stop.
      {"KBA_ConsoleType", IsKba},
      {"KBA_DriverName", IsKbaArcnet},
      {"KBA_NodeID", IsKbaArcnet},
      {"KBA_MachineNodeID", IsKbaArcnet},
      {"KBA_IPAdress", IsKbaEthernet},
      {"KBA_IPPort", IsKbaEthernet},
      {"KBA_DynamicKeys", IsKba},
      {"KBA_SyncOnTransfer", IsKba},
      {"KBA_ConnectOneTime", IsKbaEthernet},
      {"WaitAnswerSync", IsKomori},
      {"PostTransferTimeout", IsKomori},
      {"KMS_ON", IsKomori},
      {"PQC_Type", IsKomori},
      {"Komori_Type", IsKomori},
      {"FB_transfer_combined", IsKomori},
      {"Komori_Varnish", IsKomori},
      {"Komori_Send2Keys", IsKomori},
      {"Komori_B19_P", IsKomori},
      {"Komori_B19_I", IsKomori},
      {"Komori_PresetID", IsKomori},
      {"Komori_ReadbackID", IsKomori},
      {"Switchbox_Control", UsesSwitchbox},
      {"Switchbox_RelayNumber", UsesSwitchbox},
      {"Switchbox_RelayPort1", UsesSwitchbox},
      {"Switchbox_RelayPort2", UsesSwitchbox},
      {"Switchbox_IP", UsesSwitchbox},
      {"Switchbox_Timeout", UsesSwitchbox},
      {"AvailableLogs"},
  };
  return order;
}

bool LoopConfigFields::UsedBy(const LoopConfigField& field, const LoopConfigValues& values) {
  return field.usedWhen == nullptr || field.usedWhen(values);
}

bool LoopConfigFields::UsesSwitchbox(const LoopConfigValues& values) {
  return !IsKba(values) && !IsWeb95(values);
}

const LoopConfigField* LoopConfigFields::Find(std::string_view key) {
  for (const auto& field : All()) {
    if (CaselessCompare::Equal(field.key, key)) return &field;
  }
  return nullptr;
}

std::size_t LoopConfigFields::IndexOf(const LoopConfigField& field) {
  return static_cast<std::size_t>(&field - All().data());
}

int LoopConfigFields::IntegerOf(const LoopConfigField& field, const LoopConfigValues& values) {
  if (auto m = std::get_if<int V::*>(&field.member)) return values.*(*m);
  if (auto m = std::get_if<bool V::*>(&field.member)) return values.*(*m) ? 1 : 0;
  return 0;
}

std::string LoopConfigFields::Format(const LoopConfigField& field, const LoopConfigValues& values) {
  if (auto m = std::get_if<std::string V::*>(&field.member)) return values.*(*m);
  return std::to_string(IntegerOf(field, values));
}

void LoopConfigFields::StoreInteger(const LoopConfigField& field, LoopConfigValues& values,
                                    int value) {
  if (auto m = std::get_if<int V::*>(&field.member)) {
    values.*(*m) = value;
  } else if (auto b = std::get_if<bool V::*>(&field.member)) {
    values.*(*b) = field.type == T::FlagIsOne ? value == 1 : value != 0;
  }
}

void LoopConfigFields::StoreText(const LoopConfigField& field, LoopConfigValues& values,
                                 std::string value) {
  if (auto m = std::get_if<std::string V::*>(&field.member)) values.*(*m) = std::move(value);
}

}  // namespace inkbridge
