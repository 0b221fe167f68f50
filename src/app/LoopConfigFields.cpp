/*
 * Describes every key of the GENERAL section as one table entry: the LoopConfigValues member it
 * fills, how its text becomes a value, its default and correction, when it is read, what it
 * forces, and for which press systems it is used, with a help line for saved files. LoopConfig
 * walks All() in table order when loading and correcting, so a rule may only depend on fields
 * placed above it. SaveOrder is a separate list with its own order and conditions for writing. The
 * access helpers at the end reach each member through the variant of member pointers, so the
 * loader never names a field itself.
 */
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

// Same name as LoopConfig::kSection; the read conditions below use it to look at raw INI keys.
constexpr const char* kSection = "GENERAL";

// --- conditions on the system -------------------------------------------------------------------

bool IsLoopLink(const V& v) { return PressSystem::Is(v.system, PressSystem::kManLoopLink); }
bool IsLoopWeb(const V& v) { return PressSystem::Is(v.system, PressSystem::kManLoopWeb); }
bool IsKbaArcnet(const V& v) { return PressSystem::Is(v.system, PressSystem::kKbaArcnet); }
bool IsKbaEthernet(const V& v) { return PressSystem::Is(v.system, PressSystem::kKbaEthernet); }
bool IsKba(const V& v) { return PressSystem::IsKba(v.system); }
bool IsKomori(const V& v) { return PressSystem::Is(v.system, PressSystem::kKomori); }
// PressType splits the MAN systems: on LoopWeb, 1 is System 95 and 0 is System 90; on LoopLink, 1
// is MAN WIN. Other PressType values match none of these.
bool IsWeb95(const V& v) { return IsLoopWeb(v) && v.pressType == 1; }
bool IsWeb90(const V& v) { return IsLoopWeb(v) && v.pressType == 0; }
bool IsManWin(const V& v) { return IsLoopLink(v) && v.pressType == 1; }
// Both MAN systems; PressType is used only on these.
bool IsMan(const V& v) { return IsLoopLink(v) || IsLoopWeb(v); }

// --- rules of single keys -----------------------------------------------------------------------

int MaxRangeDefault(const V&, IniFileKind file) { return file == IniFileKind::Other ? 250 : 100; }
// 10 seconds for CVLoopKomori.ini and 30 otherwise. MaxRange above is 250 for other files and 100
// for the KBA network and Komori files.
int SyncDelayDefault(const V&, IniFileKind file) { return file == IniFileKind::Komori ? 10 : 30; }
// By default every unit lies before the perfecting device; Units is read first because the table
// places it earlier.
int PerfectorDefault(const V& v, IniFileKind) { return v.units; }

// Both ends are included: InRangeOr(2, 0, 2, 0) is 2, InRangeOr(3, 0, 2, 0) is 0.
int InRangeOr(int value, int low, int high, int otherwise) {
  return value >= low && value <= high ? value : otherwise;
}

// PresetActive outside 0 to 2 falls back to 0, presets off.
int CorrectPresetActive(int value, const V&, IniFileKind) { return InRangeOr(value, 0, 2, 0); }
// The job model holds at most 100 keys a unit.
int CorrectInkKeys(int value, const V&, IniFileKind) {
  // 0 or less becomes 34, and more than 100 is cut: 150 gives 100.
  return value <= 0 ? 34 : std::min(value, 100);
}
// 0 or less becomes 6 units, and more than 12 is cut to 12.
int CorrectUnits(int value, const V&, IniFileKind) { return value <= 0 ? 6 : std::min(value, 12); }
int CorrectMaxRange(int value, const V& v, IniFileKind file) {
  // Any positive value stands; 0 or a negative value goes to 200 on the Komori file, else to the
  // file's default of 100 or 250.
  if (value > 0) return value;
  return file == IniFileKind::Komori ? 200 : MaxRangeDefault(v, file);
}
int CorrectPerfector(int value, const V& v, IniFileKind) {
  // Negative or past the last unit gives the unit count: with 6 units, 8 becomes 6, and 0 stays 0
  // for no perfector.
  return value < 0 || value > v.units ? v.units : value;
}
// Uses pressType as already loaded; with PressType 1 any value becomes 53, whatever the system.
int CorrectMachineId(int value, const V& v, IniFileKind) { return v.pressType == 1 ? 53 : value; }
// The bridge's node on the System 95 ARCNET: 100 is clear of the stations and of the keep-alive
// node on the consoles it was set up for.
int CorrectOwnNodeId(int value, const V&, IniFileKind) { return InRangeOr(value, 1, 255, 100); }
int CorrectLoopDelay(int value, const V& v, IniFileKind) {
  // Only PressType 0 has the floor: 50 becomes 100, while on PressType 1 the value stands.
  return v.pressType == 0 && value < 100 ? 100 : value;
}
// ScanSystem outside 0 to 5 becomes 0.
int CorrectScanSystem(int value, const V&, IniFileKind) { return InRangeOr(value, 0, 5, 0); }
int CorrectSyncOnTransfer(int value, const V& v, IniFileKind) {
  // Unless KBA_DynamicKeys, read just above, is on, any value becomes 1.
  return v.kbaDynamicKeys ? value : 1;
}
int CorrectPqcType(int value, const V&, IniFileKind) {
  // Anything but 3 or 4 becomes 4.
  return value == 3 || value == 4 ? value : 4;
}
int CorrectRelayNumber(int value, const V&, IniFileKind) {
  // Only 2 or 4 relays are taken; 3 becomes 2.
  return value == 2 || value == 4 ? value : 2;
}
// Ports outside 1 to 4 fall back to 1 for the console link and to 2 for the second link.
int CorrectRelayPort1(int value, const V&, IniFileKind) { return InRangeOr(value, 1, 4, 1); }
int CorrectRelayPort2(int value, const V&, IniFileKind) { return InRangeOr(value, 1, 4, 2); }

// An empty Lang selects English.
std::string CorrectLang(std::string value) { return value.empty() ? "English" : value; }

// Exactly four dot-separated parts, or the placeholder address.
std::string CorrectSwitchboxIp(std::string value) {
  // Only the count of dots is checked: "10.0.0" has two and becomes kPlaceholderSwitchboxIp, and
  // so does an empty value.
  std::size_t dots = 0;
  for (char c : value) dots += c == '.' ? 1 : 0;
  return dots == 3 ? value : kPlaceholderSwitchboxIp;
}

// Six comma-separated numbers, or unset.
std::string CorrectLastDate(std::string value) {
  // Parts are counted at the commas. Each part needs a digit before the next comma and may hold
  // spaces.
  int parts = 1;
  bool digits = false;
  for (char c : value) {
    if (c == ',') {
      // An empty part, as in "1,,2", unsets the date.
      if (!digits) return std::string();
      ++parts;
      digits = false;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      // A digit marks the current part as filled.
      digits = true;
    } else if (c != ' ') {
      // Any other character, such as a minus sign, unsets the date.
      return std::string();
    }
  }
  // "1,2,3,4,5,6" and "1, 2, 3, 4, 5, 6" stay. "1,2,3" has three parts and "1,2,3,4,5," ends on an
  // empty part, so both become empty.
  return parts == 6 && digits ? value : std::string();
}

// Read conditions run on the values read so far, so System, earlier in the table, decides whether
// a KBA key is read at all.
bool ReadKbaConsoleType(const V& v, const IniFile&) { return IsKba(v); }
bool ReadKbaArcnet(const V& v, const IniFile&) { return IsKbaArcnet(v); }
// The node ids are read only when the raw INI names a driver; otherwise they keep what
// ForceArcnetDefaults set when the driver name came up empty.
bool ReadKbaNodes(const V& v, const IniFile& ini) {
  return IsKbaArcnet(v) && !ini.GetString(kSection, "KBA_DriverName", "").empty();
}
bool ReadKbaEthernet(const V& v, const IniFile&) { return IsKbaEthernet(v); }
// The port is read only when the INI gives a press address; an empty address leads to
// ForceEthernetDefaults instead.
bool ReadKbaPort(const V& v, const IniFile& ini) {
  return IsKbaEthernet(v) && !ini.GetString(kSection, "KBA_IPAdress", "").empty();
}

bool DriverNameEmpty(const V& v) { return v.kbaDriverName.empty(); }
// Fills the Arcnet link with a complete set when KBA_DriverName is empty, overwriting the
// SyncDelay read earlier. The forced list of that entry names the same four keys, so their origins
// say why.
void ForceArcnetDefaults(V& v) {
  v.kbaDriverName = "FARCPCI";
  v.kbaNodeId = 101;
  v.kbaMachineNodeId = 130;
  v.syncDelay = 30;
}
bool PressIpEmpty(const V& v) { return v.kbaIpAddress.empty(); }
// Sets kPlaceholderKbaPressIp, port 5010, and MaxRange 100 and SyncDelay 5, which replace the
// values read for those earlier keys.
void ForceEthernetDefaults(V& v) {
  v.kbaIpAddress = kPlaceholderKbaPressIp;
  v.kbaIpPort = 5010;
  v.maxRange = 100;
  v.syncDelay = 5;
}

// --- who uses a key, and when it is saved -------------------------------------------------------

// The consoles on a first serial line: every one but the KBA and System 95 consoles.
bool UsesCom1(const V& v) { return !IsKba(v) && !IsWeb95(v); }
// A second serial line is used by MAN WIN, System 90 and Komori.
bool UsesCom2(const V& v) { return IsManWin(v) || IsWeb90(v) || IsKomori(v); }
// COM2 is saved for every system but KBA Arcnet, including systems that do not use it.
bool SaveCom2(const V& v) { return !IsKbaArcnet(v); }

}  // namespace

// Names shown for a value's source; a value outside the enum gives the empty text.
const char* ConfigSourceName(ConfigSource source) {
  switch (source) {
    case ConfigSource::Default: return "default";
    case ConfigSource::Ini: return "INI";
    case ConfigSource::ConfigCfg: return "config.cfg";
    case ConfigSource::PressConnection: return "pressconnection.xml";
  }
  return "";
}

// The kind comes from the file name alone, compared without case, so the folder part of the path
// does not matter; any other name is Other.
IniFileKind IniFileKindOf(std::string_view iniPath) {
  std::string name = FileSystem::FileName(iniPath);
  if (CaselessCompare::Equal(name, "CVLoopKBANet.ini")) return IniFileKind::KbaNetwork;
  if (CaselessCompare::Equal(name, "CVLoopKomori.ini")) return IniFileKind::Komori;
  return IniFileKind::Other;
}

// Built once on the first call. IndexOf and the origin vector of LoopConfig rely on the entries
// keeping their order and addresses, and this order is also the load order.
const std::vector<LoopConfigField>& LoopConfigFields::All() {
  // Members an entry leaves out stay empty, so an entry without usedWhen is used by every system,
  // and one without a correction keeps the value read.
  static const std::vector<LoopConfigField> fields = {
      {.key = "DemoMode", .type = T::FlagIsOne, .member = &V::demoMode,
       .what = "1: no console is driven; jobs are answered OK, read-backs come from "
               "demo/inkkeys.xml"},
      {.key = "LastDate", .type = T::Text, .member = &V::lastDate, .correctText = CorrectLastDate,
       .what = "time of the last scan-system log taken over (year,month,day,hour,minute,second)"},
      {.key = "Lang", .type = T::Text, .member = &V::lang, .correctText = CorrectLang,
       .what = "language of the texts: one named by a file in Language/ (English, Deutsch)"},
      {.key = "System", .type = T::Text, .member = &V::system,
       .what = "press system: MAN LoopLink, MAN LoopWeb, KBA Arcnet, KBA Ethernet, Komori, "
               "Shinohara"},
      {.key = "PathPresetRCV", .type = T::Text, .member = &V::pathPresetRcv,
       .what = "folder where the suite drops preset jobs for the press"},
      {.key = "PathLoopKeysSND", .type = T::Text, .member = &V::pathLoopKeysSnd,
       .what = "folder the bridge writes the keys read from the press to (InkKeys.xml)"},
      {.key = "PathLoopKeysRCV", .type = T::Text, .member = &V::pathLoopKeysRcv,
       .what = "folder where the suite drops update jobs (newinkkeys.xml) for the press"},
      {.key = "PathScanSND", .type = T::Text, .member = &V::pathScanSnd,
       .what = "density-scan folder: an answered scan request is moved here"},
      {.key = "PathScanRCV", .type = T::Text, .member = &V::pathScanRcv,
       .what = "folder where scan requests (Scan.xml) arrive"},
      {.key = "PathCommands", .type = T::Text, .member = &V::pathCommands,
       .what = "folder of the command and status files shared with the suite"},
      {.key = "PathCurrentJob", .type = T::Text, .member = &V::pathCurrentJob,
       .what = "folder of currentjob.xml, the keys the press holds now"},
      {.key = "PathSynchronize", .type = T::Text, .member = &V::pathSynchronize,
       .what = "folder where synchronisation requests (Synchronize.xml) arrive"},
      {.key = "PathScanSystem", .type = T::Text, .member = &V::pathScanSystem,
       .what = "folder of the scan system's own logs; empty for none"},
      {.key = "COM1", .type = T::Integer, .member = &V::com1, .usedWhen = UsesCom1,
       .what = "serial port of the console: n opens dev/COMn here, else /dev/COMn, else "
               "/dev/ttyS<n-1>"},
      {.key = "COM2", .type = T::Integer, .member = &V::com2, .usedWhen = UsesCom2,
       .what = "second serial port: the second station, or the press side of the console line"},
      {.key = "COM_Synchronize", .type = T::Integer, .member = &V::comSynchronize,
       .usedWhen = IsManWin,
       .what = "serial port the MAN WIN console's synchronisation link is heard on"},
      {.key = "PresetActive", .type = T::Integer, .member = &V::presetActive,
       .correct = CorrectPresetActive, .what = "0 presets off, 1 on, 2 on with the ductor preset"},
      {.key = "InkKeys", .type = T::Integer, .member = &V::inkKeys, .correct = CorrectInkKeys,
       .what = "ink keys (zones) per unit and side, at most 100"},
      {.key = "Units", .type = T::Integer, .member = &V::units, .correct = CorrectUnits,
       .what = "printing units, the varnish unit included, at most 12"},
      {.key = "MaxRange", .type = T::Integer, .member = &V::maxRange,
       .defaultFor = MaxRangeDefault, .correct = CorrectMaxRange,
       .what = "the largest key value the console takes"},
      {.key = "Handshake", .type = T::FlagIsOne, .member = &V::handshake, .usedWhen = IsWeb90,
       .what = "1: DSR flow control on the console line (System 90)"},
      {.key = "PressType", .type = T::Integer, .member = &V::pressType, .usedWhen = IsMan,
       .what = "console: MAN LoopLink 0 RCI, 1 MAN WIN; MAN LoopWeb 0 System 90, 1 System 95"},
      {.key = "Perfector", .type = T::Integer, .member = &V::perfector,
       .defaultFor = PerfectorDefault, .correct = CorrectPerfector,
       .what = "last unit before the perfecting (turning) device; 0 for none"},
      {.key = "MachineID", .type = T::Integer, .member = &V::machineId,
       .correct = CorrectMachineId, .usedWhen = IsLoopWeb,
       .what = "console id of the machine configuration (53 whenever PressType is 1)"},
      {.key = "DriverManagement", .type = T::FlagNonZero, .member = &V::driverManagement,
       .usedWhen = IsLoopWeb, .what = "1: the bridge starts and stops the ARCNET driver itself"},
      {.key = "UnitIDs", .type = T::Text, .member = &V::unitIds, .usedWhen = IsLoopWeb,
       .what = "console unit id of each unit, comma-separated, one per unit"},
      {.key = "OvenDoorStatus", .type = T::Integer, .member = &V::ovenDoorStatus,
       .usedWhen = IsWeb90,
       .what = "oven-door requests: 0 ignored, 1 carried out, 2 shown to the operator, 3 both"},
      {.key = "ReverseKeysFrontSend", .type = T::FlagNonZero, .member = &V::reverseKeysFrontSend,
       .what = "1: the front keys go to the press last key first"},
      {.key = "ReverseKeysBackSend", .type = T::FlagNonZero, .member = &V::reverseKeysBackSend,
       .what = "1: the back keys go to the press last key first"},
      {.key = "ReverseKeysFrontReceive", .type = T::FlagNonZero,
       .member = &V::reverseKeysFrontReceive,
       .what = "1: the front keys come from the press last key first"},
      {.key = "ReverseKeysBackReceive", .type = T::FlagNonZero,
       .member = &V::reverseKeysBackReceive,
       .what = "1: the back keys come from the press last key first"},
      {.key = "KeepAliveTimer", .type = T::Integer, .member = &V::keepAliveTimer,
       .usedWhen = IsWeb95, .what = "seconds between keep-alive packets to the ARCNET nodes"},
      {.key = "SyncDelay", .type = T::Integer, .member = &V::syncDelay,
       .defaultFor = SyncDelayDefault,
       .what = "seconds after a transfer in which a measurement needs no new read of the keys"},
      {.key = "HoursForResetSerial", .type = T::Integer, .member = &V::hoursForResetSerial,
       .what = "hours after which the serial link is opened anew; 0 never"},
      {.key = "LoopDelay", .type = T::Integer, .member = &V::loopDelay,
       .correct = CorrectLoopDelay, .usedWhen = IsLoopLink,
       .what = "answer patience: 50 ms polls on the RCI console (at least 100), ms after an "
               "acknowledge on MAN WIN"},
      {.key = "ScanSystem", .type = T::Integer, .member = &V::scanSystem,
       .correct = CorrectScanSystem,
       .what = "measurement front-end whose files are watched, 0 to 5"},
      {.key = "DriverName", .type = T::Text, .member = &V::driverName, .usedWhen = IsWeb95,
       .what = "ARCNET device of the System 95 console; udp:HOST:BASEPORT carries ARCNET over UDP"},
      {.key = "UnitsNodeIDs", .type = T::Text, .member = &V::unitsNodeIds, .usedWhen = IsWeb95,
       .what = "ARCNET node of each unit, the upper nodes first, then the lower ones"},
      {.key = "OwnNodeID", .type = T::Integer, .member = &V::ownNodeId,
       .correct = CorrectOwnNodeId, .usedWhen = IsWeb95,
       .what = "the bridge's own node on the System 95 ARCNET"},
      {.key = "KBA_ConsoleType", .type = T::Integer, .member = &V::kbaConsoleType,
       .readWhen = ReadKbaConsoleType, .usedWhen = IsKba, .what = "0 Densitronic, 1 Colortronic"},
      {.key = "KBA_DriverName", .type = T::Text, .member = &V::kbaDriverName,
       .readWhen = ReadKbaArcnet, .textReadDefault = "", .forceWhen = DriverNameEmpty,
       .force = ForceArcnetDefaults,
       .forced = "KBA_DriverName,KBA_NodeID,KBA_MachineNodeID,SyncDelay",
       .usedWhen = IsKbaArcnet,
       .what = "ARCNET device of the KBA console; udp:HOST:BASEPORT carries ARCNET over UDP"},
      {.key = "KBA_NodeID", .type = T::Integer, .member = &V::kbaNodeId, .readWhen = ReadKbaNodes,
       .usedWhen = IsKbaArcnet, .what = "the bridge's own ARCNET node"},
      {.key = "KBA_MachineNodeID", .type = T::Integer, .member = &V::kbaMachineNodeId,
       .readWhen = ReadKbaNodes, .usedWhen = IsKbaArcnet, .what = "ARCNET node of the press"},
      {.key = "KBA_IPAdress", .type = T::Text, .member = &V::kbaIpAddress,
       .readWhen = ReadKbaEthernet, .textReadDefault = "", .forceWhen = PressIpEmpty,
       .force = ForceEthernetDefaults, .forced = "KBA_IPAdress,KBA_IPPort,MaxRange,SyncDelay",
       .usedWhen = IsKbaEthernet, .what = "IPv4 address of the press"},
      {.key = "KBA_IPPort", .type = T::Integer, .member = &V::kbaIpPort, .readWhen = ReadKbaPort,
       .usedWhen = IsKbaEthernet, .what = "TCP port of the press"},
      // Both KBA links check the keys after a transfer when KBA_SyncOnTransfer says so, and
      // KBA_DynamicKeys decides whether that setting holds at all.
      {.key = "KBA_DynamicKeys", .type = T::FlagIsOne, .member = &V::kbaDynamicKeys,
       .usedWhen = IsKba, .what = "1: dynamic key handling; 0 keeps KBA_SyncOnTransfer at 1"},
      {.key = "KBA_SyncOnTransfer", .type = T::FlagIsOne, .member = &V::kbaSyncOnTransfer,
       .correct = CorrectSyncOnTransfer, .usedWhen = IsKba,
       .what = "1: the written units are read back and checked after every transfer"},
      {.key = "KBA_ConnectOneTime", .type = T::FlagIsOne, .member = &V::kbaConnectOneTime,
       .usedWhen = IsKbaEthernet,
       .what = "1: one TCP connection for every exchange; 0 connects for each"},
      {.key = "PostTransferTimeout", .type = T::Integer, .member = &V::postTransferTimeout,
       .usedWhen = IsKomori, .what = "time after a transfer in which no new transfer starts"},
      {.key = "WaitAnswerSync", .type = T::Integer, .member = &V::waitAnswerSync,
       .usedWhen = IsKomori, .what = "answer wait of the console, in 20 ms polls"},
      {.key = "KMS_ON", .type = T::Integer, .member = &V::kmsOn, .usedWhen = IsKomori,
       .what = "1: a KMS console is present"},
      {.key = "PQC_Type", .type = T::Integer, .member = &V::pqcType, .correct = CorrectPqcType,
       .usedWhen = IsKomori, .what = "PQC type, 3 or 4"},
      {.key = "Komori_Type", .type = T::Integer, .member = &V::komoriType, .usedWhen = IsKomori,
       .what = "type of the Komori console (with PQC_Type its protocol; inkbridge detect finds "
               "both)"},
      {.key = "FB_transfer_combined", .type = T::Integer, .member = &V::fbTransferCombined,
       .usedWhen = IsKomori, .what = "1: front and back are transferred together"},
      {.key = "Komori_PresetID", .type = T::Integer, .member = &V::komoriPresetId,
       .usedWhen = IsKomori, .what = "job id used for presets"},
      {.key = "Komori_ReadbackID", .type = T::Integer, .member = &V::komoriReadbackId,
       .usedWhen = IsKomori, .what = "job id used for read-backs"},
      {.key = "Komori_Varnish", .type = T::FlagIsOne, .member = &V::komoriVarnish,
       .usedWhen = IsKomori, .what = "1: the press has a varnish unit"},
      {.key = "Komori_Send2Keys", .type = T::FlagIsOne, .member = &V::komoriSend2Keys,
       .usedWhen = IsKomori, .what = "1: keys are sent in pairs"},
      {.key = "Komori_B19_P", .type = T::Integer, .member = &V::komoriB19P, .usedWhen = IsKomori,
       .what = "1: the B19 option of the console's write frames"},
      {.key = "Komori_B19_I", .type = T::Integer, .member = &V::komoriB19I, .usedWhen = IsKomori,
       .what = "1: the B19 option of the console's read frames"},
      {.key = "Switchbox_RelayNumber", .type = T::Integer, .member = &V::switchboxRelayNumber,
       .correct = CorrectRelayNumber, .usedWhen = UsesSwitchbox,
       .what = "relays in the switch box, 2 or 4"},
      {.key = "Switchbox_RelayPort1", .type = T::Integer, .member = &V::switchboxRelayPort1,
       .correct = CorrectRelayPort1, .usedWhen = UsesSwitchbox,
       .what = "relay of the console link, 1 to 4"},
      {.key = "Switchbox_RelayPort2", .type = T::Integer, .member = &V::switchboxRelayPort2,
       .correct = CorrectRelayPort2, .usedWhen = UsesSwitchbox,
       .what = "relay of the second link, 1 to 4"},
      {.key = "Switchbox_IP", .type = T::Text, .member = &V::switchboxIp,
       .correctText = CorrectSwitchboxIp, .usedWhen = UsesSwitchbox,
       .what = "IPv4 address of the relay switch box"},
      {.key = "Switchbox_Timeout", .type = T::Integer, .member = &V::switchboxTimeout,
       .usedWhen = UsesSwitchbox,
       .what = "seconds a Komori line stays with the bridge after a read"},
      {.key = "Switchbox_Control", .type = T::FlagIsOne, .member = &V::switchboxControl,
       .usedWhen = UsesSwitchbox,
       .what = "1: the relay switch box at Switchbox_IP hands over the console line; 0: no box"},
      {.key = "AvailableLogs", .type = T::FlagIsOne, .member = &V::availableLogs,
       .what = "1: the activity log Logs/logLOOP.html is written (read it with inkbridge log)"},
      {.key = "CVTouchscreen_Control", .type = T::Integer, .member = &V::touchscreenControl,
       .usedWhen = IsManWin,
       .what = "touch-screen synchronisation: 0 off, 1 key sequence, 2 action script"},
      {.key = "CVTouchscreen_Width", .type = T::Integer, .member = &V::touchscreenWidth,
       .usedWhen = IsManWin, .what = "width of the touch screen in pixels"},
      {.key = "CVTouchscreen_Height", .type = T::Integer, .member = &V::touchscreenHeight,
       .usedWhen = IsManWin, .what = "height of the touch screen in pixels"},
      {.key = "CVTouchscreen_IP", .type = T::Text, .member = &V::touchscreenIp,
       .usedWhen = IsManWin, .what = "address of the touch-screen computer"},
      {.key = "CVTouchscreen_Port", .type = T::Integer, .member = &V::touchscreenPort,
       .usedWhen = IsManWin, .what = "UDP port of the receiver on the touch-screen computer"},
      {.key = "CVTouchscreen_Sync", .type = T::Text, .member = &V::touchscreenSync,
       .usedWhen = IsManWin,
       .what = "key sequence that starts a synchronisation on the touch screen"},
  };
  return fields;
}

// A key may appear more than once under different conditions, as PressType does for LoopLink and
// LoopWeb. Keys absent from this list, LastDate for one, are never written by SaveTo.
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

// A field without usedWhen counts as used by every system.
bool LoopConfigFields::UsedBy(const LoopConfigField& field, const LoopConfigValues& values) {
  return field.usedWhen == nullptr || field.usedWhen(values);
}

// Every system but the KBA links and System 95; LoopConfig::GetSwitchboxControl adds the stored
// setting and DemoMode.
bool LoopConfigFields::UsesSwitchbox(const LoopConfigValues& values) {
  return !IsKba(values) && !IsWeb95(values);
}

// Linear search without case, so "demomode" finds DemoMode; the first match wins, and nullptr
// means an unknown key.
const LoopConfigField* LoopConfigFields::Find(std::string_view key) {
  for (const auto& field : All()) {
    if (CaselessCompare::Equal(field.key, key)) return &field;
  }
  return nullptr;
}

// Valid only for a reference into All(); the index is its pointer distance from the first entry.
std::size_t LoopConfigFields::IndexOf(const LoopConfigField& field) {
  return static_cast<std::size_t>(&field - All().data());
}

// Integers as stored, flags as 1 or 0, and text fields as 0.
int LoopConfigFields::IntegerOf(const LoopConfigField& field, const LoopConfigValues& values) {
  if (auto m = std::get_if<int V::*>(&field.member)) return values.*(*m);
  if (auto m = std::get_if<bool V::*>(&field.member)) return values.*(*m) ? 1 : 0;
  return 0;
}

// Text as stored, other fields as decimal text, so a flag formats as "1" or "0".
std::string LoopConfigFields::Format(const LoopConfigField& field, const LoopConfigValues& values) {
  if (auto m = std::get_if<std::string V::*>(&field.member)) return values.*(*m);
  return std::to_string(IntegerOf(field, values));
}

// FlagIsOne turns on only for 1, so 2 reads as off, while FlagNonZero turns on for any nonzero
// value; a text field is left as it is.
void LoopConfigFields::StoreInteger(const LoopConfigField& field, LoopConfigValues& values,
                                    int value) {
  if (auto m = std::get_if<int V::*>(&field.member)) {
    values.*(*m) = value;
  } else if (auto b = std::get_if<bool V::*>(&field.member)) {
    values.*(*b) = field.type == T::FlagIsOne ? value == 1 : value != 0;
  }
}

// Does nothing for a field that is not text.
void LoopConfigFields::StoreText(const LoopConfigField& field, LoopConfigValues& values,
                                 std::string value) {
  if (auto m = std::get_if<std::string V::*>(&field.member)) values.*(*m) = std::move(value);
}

}  // namespace inkbridge
