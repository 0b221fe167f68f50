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

// --- save conditions ----------------------------------------------------------------------------

bool SaveCom1(const V& v) { return !IsKba(v) && !IsWeb95(v); }
bool SaveCom2(const V& v) { return !IsKbaArcnet(v); }
bool SaveCurrentJob(const V& v) { return IsLoopWeb(v) || (IsLoopLink(v) && v.pressType == 1); }
bool SaveSynchronize(const V& v) { return IsLoopLink(v) && v.pressType == 1; }
bool SaveWeb90(const V& v) { return IsLoopWeb(v) && v.pressType == 0; }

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
      {.key = "COM1", .type = T::Integer, .member = &V::com1},
      {.key = "COM2", .type = T::Integer, .member = &V::com2},
      {.key = "COM_Synchronize", .type = T::Integer, .member = &V::comSynchronize},
      {.key = "PresetActive", .type = T::Integer, .member = &V::presetActive,
       .correct = CorrectPresetActive},
      {.key = "InkKeys", .type = T::Integer, .member = &V::inkKeys, .correct = CorrectInkKeys},
      {.key = "Units", .type = T::Integer, .member = &V::units, .correct = CorrectUnits},
      {.key = "MaxRange", .type = T::Integer, .member = &V::maxRange,
       .defaultFor = MaxRangeDefault, .correct = CorrectMaxRange},
      {.key = "Handshake", .type = T::FlagIsOne, .member = &V::handshake},
      {.key = "PressType", .type = T::Integer, .member = &V::pressType},
      {.key = "Perfector", .type = T::Integer, .member = &V::perfector,
       .defaultFor = PerfectorDefault, .correct = CorrectPerfector},
      {.key = "MachineID", .type = T::Integer, .member = &V::machineId,
       .correct = CorrectMachineId},
      {.key = "DriverManagement", .type = T::FlagNonZero, .member = &V::driverManagement},
      {.key = "UnitIDs", .type = T::Text, .member = &V::unitIds},
      {.key = "OvenDoorStatus", .type = T::Integer, .member = &V::ovenDoorStatus},
      {.key = "ReverseKeysFrontSend", .type = T::FlagNonZero, .member = &V::reverseKeysFrontSend},
      {.key = "ReverseKeysBackSend", .type = T::FlagNonZero, .member = &V::reverseKeysBackSend},
      {.key = "ReverseKeysFrontReceive", .type = T::FlagNonZero,
       .member = &V::reverseKeysFrontReceive},
      {.key = "ReverseKeysBackReceive", .type = T::FlagNonZero,
       .member = &V::reverseKeysBackReceive},
      {.key = "KeepAliveTimer", .type = T::Integer, .member = &V::keepAliveTimer},
      {.key = "SyncDelay", .type = T::Integer, .member = &V::syncDelay,
       .defaultFor = SyncDelayDefault},
      {.key = "HoursForResetSerial", .type = T::Integer, .member = &V::hoursForResetSerial},
      {.key = "LoopDelay", .type = T::Integer, .member = &V::loopDelay,
       .correct = CorrectLoopDelay},
      {.key = "ScanSystem", .type = T::Integer, .member = &V::scanSystem,
       .correct = CorrectScanSystem},
      {.key = "DriverName", .type = T::Text, .member = &V::driverName},
      {.key = "UnitsNodeIDs", .type = T::Text, .member = &V::unitsNodeIds},
      {.key = "KBA_ConsoleType", .type = T::Integer, .member = &V::kbaConsoleType,
       .readWhen = ReadKbaConsoleType},
      {.key = "KBA_DriverName", .type = T::Text, .member = &V::kbaDriverName,
       .readWhen = ReadKbaArcnet, .textReadDefault = "", .forceWhen = DriverNameEmpty,
       .force = ForceArcnetDefaults,
       .forced = "KBA_DriverName,KBA_NodeID,KBA_MachineNodeID,SyncDelay"},
      {.key = "KBA_NodeID", .type = T::Integer, .member = &V::kbaNodeId, .readWhen = ReadKbaNodes},
      {.key = "KBA_MachineNodeID", .type = T::Integer, .member = &V::kbaMachineNodeId,
       .readWhen = ReadKbaNodes},
      {.key = "KBA_IPAdress", .type = T::Text, .member = &V::kbaIpAddress,
       .readWhen = ReadKbaEthernet, .textReadDefault = "", .forceWhen = PressIpEmpty,
       .force = ForceEthernetDefaults, .forced = "KBA_IPAdress,KBA_IPPort,MaxRange,SyncDelay"},
      {.key = "KBA_IPPort", .type = T::Integer, .member = &V::kbaIpPort, .readWhen = ReadKbaPort},
      {.key = "KBA_DynamicKeys", .type = T::FlagIsOne, .member = &V::kbaDynamicKeys},
      {.key = "KBA_SyncOnTransfer", .type = T::FlagIsOne, .member = &V::kbaSyncOnTransfer,
       .correct = CorrectSyncOnTransfer},
      {.key = "KBA_ConnectOneTime", .type = T::FlagIsOne, .member = &V::kbaConnectOneTime},
      {.key = "PostTransferTimeout", .type = T::Integer, .member = &V::postTransferTimeout},
      {.key = "WaitAnswerSync", .type = T::Integer, .member = &V::waitAnswerSync},
      {.key = "KMS_ON", .type = T::Integer, .member = &V::kmsOn},
      {.key = "PQC_Type", .type = T::Integer, .member = &V::pqcType, .correct = CorrectPqcType},
      {.key = "Komori_Type", .type = T::Integer, .member = &V::komoriType},
      {.key = "FB_transfer_combined", .type = T::Integer, .member = &V::fbTransferCombined},
      {.key = "Komori_PresetID", .type = T::Integer, .member = &V::komoriPresetId},
      {.key = "Komori_ReadbackID", .type = T::Integer, .member = &V::komoriReadbackId},
      {.key = "Komori_Varnish", .type = T::FlagIsOne, .member = &V::komoriVarnish},
      {.key = "Komori_Send2Keys", .type = T::FlagIsOne, .member = &V::komoriSend2Keys},
      {.key = "Komori_B19_P", .type = T::Integer, .member = &V::komoriB19P},
      {.key = "Komori_B19_I", .type = T::Integer, .member = &V::komoriB19I},
      {.key = "Switchbox_RelayNumber", .type = T::Integer, .member = &V::switchboxRelayNumber,
       .correct = CorrectRelayNumber},
      {.key = "Switchbox_RelayPort1", .type = T::Integer, .member = &V::switchboxRelayPort1,
       .correct = CorrectRelayPort1},
      {.key = "Switchbox_RelayPort2", .type = T::Integer, .member = &V::switchboxRelayPort2,
       .correct = CorrectRelayPort2},
      {.key = "Switchbox_IP", .type = T::Text, .member = &V::switchboxIp,
       .correctText = CorrectSwitchboxIp},
      {.key = "Switchbox_Timeout", .type = T::Integer, .member = &V::switchboxTimeout},
      {.key = "Switchbox_Control", .type = T::FlagIsOne, .member = &V::switchboxControl},
      {.key = "AvailableLogs", .type = T::FlagIsOne, .member = &V::availableLogs},
      {.key = "CVTouchscreen_Control", .type = T::Integer, .member = &V::touchscreenControl},
      {.key = "CVTouchscreen_Width", .type = T::Integer, .member = &V::touchscreenWidth},
      {.key = "CVTouchscreen_Height", .type = T::Integer, .member = &V::touchscreenHeight},
      {.key = "CVTouchscreen_IP", .type = T::Text, .member = &V::touchscreenIp},
      {.key = "CVTouchscreen_Port", .type = T::Integer, .member = &V::touchscreenPort},
      {.key = "CVTouchscreen_Sync", .type = T::Text, .member = &V::touchscreenSync},
  };
  return fields;
}

const std::vector<LoopConfigFields::SaveEntry>& LoopConfigFields::SaveOrder() {
  static const std::vector<SaveEntry> order = {
      {"DemoMode"},
      {"COM1", SaveCom1},
      {"COM2", SaveCom2},
      {"PathPresetRCV"},
      {"PathCurrentJob", SaveCurrentJob},
      {"PathSynchronize", SaveSynchronize},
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
      {"OvenDoorStatus", SaveWeb90},
      {"Handshake", SaveWeb90},
      {"DriverName", IsWeb95},
      {"UnitsNodeIDs", IsWeb95},
      {"KeepAliveTimer", IsWeb95},
      {"KBA_ConsoleType", IsKbaArcnet},
      {"KBA_DriverName", IsKbaArcnet},
      {"KBA_NodeID", IsKbaArcnet},
      {"KBA_MachineNodeID", IsKbaArcnet},
      {"KBA_IPAdress", IsKbaEthernet},
      {"KBA_IPPort", IsKbaEthernet},
      {"KBA_DynamicKeys", IsKbaEthernet},
      {"KBA_SyncOnTransfer", IsKbaEthernet},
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
