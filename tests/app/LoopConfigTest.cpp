/*
 * Exercises LoopConfig's loading rules, saving and helper reads by writing small INI files into a
 * temporary folder and reading values back as text through LoopConfigFields::Format. The file name
 * picks the family whose defaults apply, and the System and PressType keys pick which other keys
 * are read, corrected, fixed or written. Tests cover the per-key correction rules, when the switch
 * box is used, origin notes, the key order of a saved file for each system, and the exact bytes of
 * a saved default file. They also cover placeholder-address warnings, the optimised-transfer value
 * read from another program's file, and job ids picked from a list.
 */
#include "app/LoopConfig.h"

#include <gtest/gtest.h>

#include <map>

#include "TempFolder.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

using test::TempFolder;

// Formats a key's value as text through the field table; an unknown key fails the test and yields
// an empty string.
std::string Value(const LoopConfig& config, const char* key) {
  const LoopConfigField* field = LoopConfigFields::Find(key);
  EXPECT_NE(field, nullptr) << key;
  return field ? LoopConfigFields::Format(*field, config.values()) : std::string();
}

// Loads an INI file of the given name holding the given lines (section "GENERAL" added).
LoopConfig LoadLines(const TempFolder& dir, const std::string& iniName, const std::string& lines) {
  // Every call rewrites the whole file, so cases that share a file name see none of each other's
  // lines.
  std::string path = dir / iniName;
  EXPECT_TRUE(FileSystem::Current().WriteBytes(path, "[GENERAL]\r\n" + lines));
  LoopConfig config;
  config.LoadIni(path);
  return config;
}

// Keys of a saved file in the order they stand.
std::vector<std::string> KeysOf(const std::string& text) {
  std::vector<std::string> keys;
  std::size_t start = 0;
  while (start < text.size()) {
    // On the last line find gives npos, and npos minus start still reaches the end of the text in
    // substr.
    std::size_t end = text.find("\r\n", start);
    std::string line = text.substr(start, end - start);
    // Only lines holding '=' count, so the section header is skipped.
    if (auto eq = line.find('='); eq != std::string::npos) keys.push_back(line.substr(0, eq));
    // A last line without CRLF ends the loop at the text's end.
    start = end == std::string::npos ? text.size() : end + 2;
  }
  return keys;
}

// Worked rules of the counts: Units falls to its default 6 at 0 and is capped at 12, so Units=20
// gives 12. Perfector follows Units when unset or outside zero to Units (9 or -1 with Units=8 give
// 8) but keeps 0. InkKeys at 0 takes 34 and is capped at 100. Out-of-range choices such as
// PresetActive=3 or ScanSystem=6 fall back to 0.
TEST(LoopConfigTest, EdgeCasesOfTheKeyRules) {
  // A case is the INI file name, which picks the family, its lines, the key read back and the text
  // it must give.
  struct Case {
    const char* ini;
    const char* lines;
    const char* key;
    const char* want;
  };
  // More rules: a switch-box address without four parts takes the placeholder; relay number 3
  // becomes 2 while 4 stays; an out-of-range relay port takes its own number (port 1 gives 1, port
  // 2 gives 2). PressType 0 forces LoopDelay to 100 and PressType 1 forces MachineID to 53.
  // MaxRange defaults differ by file, and 0 or below takes the family's fallback, which for one
  // file is 200 rather than its default 100.
  const Case cases[] = {
      {"CVLoopMAN.ini", "", "Units", "6"},
      {"CVLoopMAN.ini", "", "Perfector", "6"},
      {"CVLoopMAN.ini", "Units=20\r\n", "Units", "12"},
      {"CVLoopMAN.ini", "Units=20\r\n", "Perfector", "12"},
      {"CVLoopMAN.ini", "Units=0\r\n", "Units", "6"},
      {"CVLoopMAN.ini", "Units=8\r\nPerfector=9\r\n", "Perfector", "8"},
      {"CVLoopMAN.ini", "Units=8\r\nPerfector=-1\r\n", "Perfector", "8"},
      {"CVLoopMAN.ini", "Units=8\r\nPerfector=0\r\n", "Perfector", "0"},
      {"CVLoopMAN.ini", "InkKeys=0\r\n", "InkKeys", "34"},
      {"CVLoopMAN.ini", "InkKeys=150\r\n", "InkKeys", "100"},
      {"CVLoopMAN.ini", "PresetActive=3\r\n", "PresetActive", "0"},
      {"CVLoopMAN.ini", "ScanSystem=6\r\n", "ScanSystem", "0"},
      {"CVLoopKomori.ini", "PQC_Type=2\r\n", "PQC_Type", "4"},
      {"CVLoopKomori.ini", "PQC_Type=3\r\n", "PQC_Type", "3"},
      {"CVLoopMAN.ini", "Switchbox_IP=10.0.0\r\n", "Switchbox_IP", "192.0.2.10"},
      {"CVLoopMAN.ini", "Switchbox_IP=10.0.0.5\r\n", "Switchbox_IP", "10.0.0.5"},
      {"CVLoopMAN.ini", "Switchbox_RelayNumber=3\r\n", "Switchbox_RelayNumber", "2"},
      {"CVLoopMAN.ini", "Switchbox_RelayNumber=4\r\n", "Switchbox_RelayNumber", "4"},
      {"CVLoopMAN.ini", "Switchbox_RelayPort1=5\r\n", "Switchbox_RelayPort1", "1"},
      {"CVLoopMAN.ini", "Switchbox_RelayPort2=0\r\n", "Switchbox_RelayPort2", "2"},
      {"CVLoopMAN.ini", "PressType=0\r\nLoopDelay=50\r\n", "LoopDelay", "100"},
      {"CVLoopMAN.ini", "PressType=0\r\n", "LoopDelay", "100"},
      {"CVLoopMAN.ini", "PressType=1\r\nLoopDelay=50\r\n", "LoopDelay", "50"},
      {"CVLoopMAN.ini", "PressType=1\r\nMachineID=60\r\n", "MachineID", "53"},
      {"CVLoopMAN.ini", "PressType=0\r\nMachineID=60\r\n", "MachineID", "60"},
      // MaxRange and SyncDelay depend on the file.
      {"CVLoopMAN.ini", "", "MaxRange", "250"},
      {"CVLoopKBANet.ini", "", "MaxRange", "100"},
      {"CVLoopKomori.ini", "", "MaxRange", "100"},
      {"CVLoopKomori.ini", "MaxRange=0\r\n", "MaxRange", "200"},
      {"CVLoopMAN.ini", "MaxRange=-1\r\n", "MaxRange", "250"},
      {"CVLoopKBANet.ini", "MaxRange=0\r\n", "MaxRange", "100"},
      {"CVLoopKomori.ini", "", "SyncDelay", "10"},
      {"CVLoopShinohara.ini", "", "SyncDelay", "30"},
      // KBA Ethernet without an address: fixed values whatever the file says.
      {"CVLoopKBANet.ini",
       "System=KBA Ethernet\r\nSyncDelay=12\r\nMaxRange=200\r\nKBA_IPPort=7000\r\n", "SyncDelay",
       "5"},
      {"CVLoopKBANet.ini", "System=KBA Ethernet\r\nSyncDelay=12\r\nMaxRange=200\r\n", "MaxRange",
       "100"},
      {"CVLoopKBANet.ini", "System=kba ethernet\r\nKBA_IPAdress=\r\nKBA_IPPort=7000\r\n",
       "KBA_IPPort", "5010"},
      {"CVLoopKBANet.ini", "System=KBA Ethernet\r\n", "KBA_IPAdress", "192.0.2.20"},
      {"CVLoopKBANet.ini", "System=KBA Ethernet\r\nKBA_IPAdress=10.1.1.1\r\nKBA_IPPort=7000\r\n",
       "KBA_IPPort", "7000"},
      {"CVLoopKBANet.ini", "System=KBA Ethernet\r\nKBA_IPAdress=10.1.1.1\r\nSyncDelay=12\r\n",
       "SyncDelay", "12"},
      // KBA Arcnet without a driver name: the two node keys are not read.
      {"CVLoopKBANet.ini", "System=KBA Arcnet\r\nKBA_NodeID=5\r\nSyncDelay=12\r\n", "KBA_NodeID",
       "101"},
      {"CVLoopKBANet.ini", "System=KBA Arcnet\r\nKBA_NodeID=5\r\nSyncDelay=12\r\n", "SyncDelay",
       "30"},
      {"CVLoopKBANet.ini", "System=KBA Arcnet\r\n", "KBA_DriverName", "FARCPCI"},
      {"CVLoopKBANet.ini", "System=KBA Arcnet\r\nKBA_DriverName=ARC1\r\nKBA_NodeID=5\r\n",
       "KBA_NodeID", "5"},
      // KBA keys are read for the KBA systems only.
      {"CVLoopMAN.ini", "System=MAN LoopLink\r\nKBA_ConsoleType=1\r\n", "KBA_ConsoleType", "0"},
      {"CVLoopKBANet.ini", "System=KBA Ethernet\r\nKBA_ConsoleType=1\r\n", "KBA_ConsoleType", "1"},
      {"CVLoopKBANet.ini", "KBA_DynamicKeys=0\r\nKBA_SyncOnTransfer=0\r\n", "KBA_SyncOnTransfer",
       "1"},
      {"CVLoopKBANet.ini", "KBA_DynamicKeys=1\r\nKBA_SyncOnTransfer=0\r\n", "KBA_SyncOnTransfer",
       "0"},
      // Booleans read as 1 against booleans read as non-zero.
      {"CVLoopMAN.ini", "Handshake=2\r\n", "Handshake", "0"},
      {"CVLoopMAN.ini", "DemoMode=2\r\n", "DemoMode", "0"},
      {"CVLoopMAN.ini", "DriverManagement=2\r\n", "DriverManagement", "1"},
      {"CVLoopMAN.ini", "ReverseKeysBackSend=-1\r\n", "ReverseKeysBackSend", "1"},
      {"CVLoopMAN.ini", "Lang=\r\n", "Lang", "English"},
      {"CVLoopMAN.ini", "LastDate=2024,1,2,3,4,5\r\n", "LastDate", "2024,1,2,3,4,5"},
      {"CVLoopMAN.ini", "LastDate=2024,1,2\r\n", "LastDate", ""},
      {"CVLoopMAN.ini", "LastDate=2024,1,2,3,4,x\r\n", "LastDate", ""},
      {"CVLoopMAN.ini", "LastDate=2024,1,2,3,4,5,6\r\n", "LastDate", ""},
  };
  // The Ethernet system with no address ignores the file's SyncDelay, MaxRange and port and uses
  // fixed values. The Arcnet system with no driver name reads neither node key nor SyncDelay.
  // System is matched without regard to case, and SyncOnTransfer is forced to 1 while DynamicKeys
  // is 0.
  TempFolder dir;
  for (const auto& c : cases) {
    // One kind of flag counts only 1 as set and the other any non-zero value; an empty Lang gives
    // English; LastDate must have exactly six numeric parts or it reads as empty.
    LoopConfig config = LoadLines(dir, c.ini, c.lines);
    EXPECT_EQ(Value(config, c.key), c.want) << c.ini << ": " << c.lines;
  }
}

// Demo mode hides the switch box from GetSwitchboxControl while GetSwitchboxControlSetting still
// reports the stored setting; clearing demo mode brings it back without a reload.
TEST(LoopConfigTest, SwitchBoxIsNeverUsedInDemoMode) {
  TempFolder dir;
  LoopConfig config = LoadLines(dir, "CVLoopMAN.ini", "Switchbox_Control=1\r\nDemoMode=1\r\n");
  EXPECT_FALSE(config.GetSwitchboxControl());
  EXPECT_TRUE(config.GetSwitchboxControlSetting());
  config.SetDemoMode(false);
  EXPECT_TRUE(config.GetSwitchboxControl());
}

TEST(LoopConfigTest, SwitchBoxIsUsedOnlyByTheConsolesOnASerialLine) {
  struct Case {
    const char* lines;
    bool used;
  };
  // Every case uses the same file name, so System and PressType alone decide: the web system with
  // PressType 1 and the Arcnet and Ethernet systems go without the switch box, and
  // Switchbox_Control=0 turns it off for any system.
  const Case cases[] = {
      {"System=MAN LoopLink\r\nPressType=0\r\n", true},
      {"System=MAN LoopLink\r\nPressType=1\r\n", true},
      {"System=MAN LoopWeb\r\nPressType=0\r\n", true},
      {"System=MAN LoopWeb\r\nPressType=1\r\n", false},
      {"System=KBA Arcnet\r\n", false},
      {"System=kba ethernet\r\n", false},
      {"System=Komori\r\n", true},
      {"System=Shinohara\r\n", true},
      {"System=Shinohara\r\nSwitchbox_Control=0\r\n", false},
  };
  TempFolder dir;
  for (const auto& c : cases) {
    LoopConfig config = LoadLines(dir, "CVLoopMAN.ini", c.lines);
    EXPECT_EQ(config.GetSwitchboxControl(), c.used) << c.lines;
  }
}

// An origin says whether a value came from the file or the default, with a note when a rule
// changed it: Units=20 is corrected with the read text quoted, and an empty driver name sets
// SyncDelay and the node id with a note naming that key.
TEST(LoopConfigTest, OriginsSayWhereEachValueCameFrom) {
  TempFolder dir;
  LoopConfig config = LoadLines(dir, "CVLoopKBANet.ini",
                                "System=KBA Arcnet\r\nUnits=20\r\nCOM1=3\r\nKBA_DriverName=\r\n");
  // Find is dereferenced directly, so each key named here must be in the field table.
  auto origin = [&](const char* key) { return config.OriginOf(*LoopConfigFields::Find(key)); };
  EXPECT_EQ(origin("COM1").source, ConfigSource::Ini);
  EXPECT_TRUE(origin("COM1").note.empty());
  EXPECT_EQ(origin("COM2").source, ConfigSource::Default);
  EXPECT_EQ(origin("Units").source, ConfigSource::Ini);
  EXPECT_EQ(origin("Units").note, "corrected from \"20\"");
  EXPECT_EQ(origin("SyncDelay").note, "set because KBA_DriverName is empty");
  EXPECT_EQ(origin("KBA_NodeID").note, "set because KBA_DriverName is empty");
}

// Every key with a value that survives its own rules, for the system under test.
std::map<std::string, std::string> FullIni(const std::string& system, int pressType) {
  // Values chosen to survive every rule, for example MachineID is 53 under PressType 1 as its rule
  // demands, and PQC_Type is 3, a value the rules keep.
  return {
      {"DemoMode", "1"},
      {"LastDate", "2025,6,1,8,30,0"},
      {"Lang", "Deutsch"},
      {"System", system},
      {"PathPresetRCV", "C:\\x\\preset"},
      {"PathLoopKeysSND", "C:\\x\\keyin"},
      {"PathLoopKeysRCV", "C:\\x\\keyout"},
      {"PathScanSND", "C:\\x\\scan"},
      {"PathScanRCV", "C:\\x\\scan\\tmp"},
      {"PathCommands", "C:\\x\\commands"},
      {"PathCurrentJob", "C:\\x\\currentjob"},
      {"PathSynchronize", "C:\\x\\sync"},
      {"PathScanSystem", "C:\\x\\scansystem"},
      {"COM1", "3"},
      {"COM2", "4"},
      {"COM_Synchronize", "5"},
      {"PresetActive", "2"},
      {"InkKeys", "32"},
      {"Units", "8"},
      {"MaxRange", "180"},
      {"Handshake", "0"},
      {"PressType", std::to_string(pressType)},
      {"Perfector", "4"},
      {"MachineID", pressType == 1 ? "53" : "61"},
      {"DriverManagement", "1"},
      {"UnitIDs", "1,2,3,4,5,6,7,8"},
      {"OvenDoorStatus", "3"},
      {"ReverseKeysFrontSend", "1"},
      {"ReverseKeysBackSend", "1"},
      {"ReverseKeysFrontReceive", "1"},
      {"ReverseKeysBackReceive", "1"},
      {"KeepAliveTimer", "120"},
      {"SyncDelay", "25"},
      {"HoursForResetSerial", "4"},
      {"LoopDelay", "150"},
      {"ScanSystem", "3"},
      {"DriverName", "ARC95"},
      {"UnitsNodeIDs", "10,11,20,21"},
      {"OwnNodeID", "90"},
      {"KBA_ConsoleType", "1"},
      {"KBA_DriverName", "ARCX"},
      {"KBA_NodeID", "7"},
      {"KBA_MachineNodeID", "9"},
      {"KBA_IPAdress", "10.2.3.4"},
      {"KBA_IPPort", "6001"},
      {"KBA_DynamicKeys", "1"},
      {"KBA_SyncOnTransfer", "0"},
      {"KBA_ConnectOneTime", "0"},
      {"PostTransferTimeout", "7"},
      {"WaitAnswerSync", "3"},
      {"KMS_ON", "1"},
      {"PQC_Type", "3"},
      {"Komori_Type", "5"},
      {"FB_transfer_combined", "1"},
      {"Komori_PresetID", "2"},
      {"Komori_ReadbackID", "3"},
      {"Komori_Varnish", "1"},
      {"Komori_Send2Keys", "1"},
      {"Komori_B19_P", "0"},
      {"Komori_B19_I", "0"},
      {"Switchbox_RelayNumber", "4"},
      {"Switchbox_RelayPort1", "3"},
      {"Switchbox_RelayPort2", "4"},
      {"Switchbox_IP", "10.9.8.7"},
      {"Switchbox_Timeout", "9"},
      {"Switchbox_Control", "0"},
      {"AvailableLogs", "1"},
      {"CVTouchscreen_Control", "2"},
      {"CVTouchscreen_Width", "800"},
      {"CVTouchscreen_Height", "600"},
      {"CVTouchscreen_IP", "10.4.4.4"},
      {"CVTouchscreen_Port", "4000"},
      {"CVTouchscreen_Sync", "CTRL&ALT&w#F10"},
  };
}

// For each system the saved file has a fixed key order: the head keys the system uses, the common
// block, the system's own keys, the switch-box block where the system uses it, and AvailableLogs
// last. Every written key then loads back to the value given.
TEST(LoopConfigTest, SaveWritesTheKeysOfEachSystemInOrderAndLoadsBackTheSameValues) {
  const std::vector<std::string> head = {"DemoMode",      "COM1",           "COM2",
                                         "PathPresetRCV", "PathCurrentJob", "PathSynchronize"};
  const std::vector<std::string> common = {"PathLoopKeysSND",
                                           "PathLoopKeysRCV",
                                           "PathScanSND",
                                           "PathScanRCV",
                                           "PathCommands",
                                           "PresetActive",
                                           "Units",
                                           "InkKeys",
                                           "Perfector",
                                           "MaxRange",
                                           "Lang",
                                           "System",
                                           "ReverseKeysFrontSend",
                                           "ReverseKeysBackSend",
                                           "ReverseKeysFrontReceive",
                                           "ReverseKeysBackReceive",
                                           "SyncDelay",
                                           "HoursForResetSerial",
                                           "ScanSystem",
                                           "PathScanSystem"};
  const std::vector<std::string> switchbox = {"Switchbox_Control",    "Switchbox_RelayNumber",
                                              "Switchbox_RelayPort1", "Switchbox_RelayPort2",
                                              "Switchbox_IP",         "Switchbox_Timeout"};
  struct Case {
    const char* ini;
    const char* system;
    int pressType;
    std::vector<std::string> headKeys;    // the keys of head that are written
    std::vector<std::string> systemKeys;  // written after the common keys
    bool switchbox;
  };
  const std::vector<std::string> touch = {"CVTouchscreen_Control", "CVTouchscreen_Width",
                                          "CVTouchscreen_Height",  "CVTouchscreen_IP",
                                          "CVTouchscreen_Port",    "CVTouchscreen_Sync"};
  // Both PressType values of the link system write the same tail: PressType, LoopDelay,
  // COM_Synchronize and the six touch-screen keys.
  auto loopLink = [&](std::vector<std::string> keys) {
    keys.insert(keys.end(), {"PressType", "LoopDelay", "COM_Synchronize"});
    keys.insert(keys.end(), touch.begin(), touch.end());
    return keys;
  };
  // The head leaves out COM1 for the web system with PressType 1 and for the Arcnet and Ethernet
  // systems, and the Arcnet system leaves out COM2 as well.
  const Case cases[] = {
      {"CVLoopMAN.ini", "MAN LoopLink", 0, head, loopLink({}), true},
      {"CVLoopMAN.ini", "MAN LoopLink", 1, head, loopLink({}), true},
      {"CVLoopMAN.ini",
       "MAN LoopWeb",
       0,
       head,
       {"DriverManagement", "PressType", "MachineID", "UnitIDs", "OvenDoorStatus", "Handshake"},
       true},
      {"CVLoopMAN.ini",
       "MAN LoopWeb",
       1,
       {"DemoMode", "COM2", "PathPresetRCV", "PathCurrentJob", "PathSynchronize"},
       {"DriverManagement", "PressType", "MachineID", "UnitIDs", "DriverName", "UnitsNodeIDs",
        "KeepAliveTimer", "OwnNodeID"},
       false},
      {"CVLoopKBANet.ini",
       "KBA Arcnet",
       1,
       {"DemoMode", "PathPresetRCV", "PathCurrentJob", "PathSynchronize"},
       {"KBA_ConsoleType", "KBA_DriverName", "KBA_NodeID", "KBA_MachineNodeID", "KBA_DynamicKeys",
        "KBA_SyncOnTransfer"},
       false},
      {"CVLoopKBANet.ini",
       "KBA Ethernet",
       1,
       {"DemoMode", "COM2", "PathPresetRCV", "PathCurrentJob", "PathSynchronize"},
       {"KBA_ConsoleType", "KBA_IPAdress", "KBA_IPPort", "KBA_DynamicKeys", "KBA_SyncOnTransfer",
        "KBA_ConnectOneTime"},
       false},
      {"CVLoopKomori.ini",
       "Komori",
       1,
       head,
       {"WaitAnswerSync", "PostTransferTimeout", "KMS_ON", "PQC_Type", "Komori_Type",
        "FB_transfer_combined", "Komori_Varnish", "Komori_Send2Keys", "Komori_B19_P",
        "Komori_B19_I", "Komori_PresetID", "Komori_ReadbackID"},
       true},
      {"CVLoopShinohara.ini", "Shinohara", 1, head, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.system) + " PressType " + std::to_string(c.pressType));
    TempFolder dir;
    std::string lines;
    // The map is ordered by key, so the loaded file lists keys alphabetically and the order
    // checked later can only come from the save.
    for (const auto& [key, value] : FullIni(c.system, c.pressType))
      lines += key + "=" + value + "\r\n";
    LoopConfig first = LoadLines(dir, c.ini, lines);
    std::string saved = dir / ("saved/" + std::string(c.ini));
    // The save folder must exist first, since SaveTo fails on a missing folder, as SavedFileFormat
    // checks.
    ASSERT_TRUE(FileSystem::Current().CreateFolder(dir / "saved"));
    ASSERT_TRUE(first.SaveTo(saved));

    std::vector<std::string> want = c.headKeys;
    want.insert(want.end(), common.begin(), common.end());
    want.insert(want.end(), c.systemKeys.begin(), c.systemKeys.end());
    if (c.switchbox) want.insert(want.end(), switchbox.begin(), switchbox.end());
    want.push_back("AvailableLogs");
    std::string text = FileSystem::Current().ReadBytes(saved).value_or("");
    EXPECT_EQ(text.substr(0, 11), "[GENERAL]\r\n");
    EXPECT_EQ(KeysOf(text), want);

    LoopConfig second;
    second.LoadIni(saved);
    for (const auto& key : want) {
      EXPECT_EQ(Value(second, key.c_str()), Value(first, key.c_str())) << key;
      // Tying the first load to FullIni shows any key a rule changed on load, which the round trip
      // alone would not catch.
      EXPECT_EQ(Value(first, key.c_str()), FullIni(c.system, c.pressType)[key]) << key;
    }
  }
}

TEST(LoopConfigTest, SavedFileFormat) {
  TempFolder dir;
  // Handshake=7 is not 1, so it is saved as 0; every other key takes its default for this family
  // file.
  LoopConfig config = LoadLines(
      dir, "CVLoopMAN.ini", "System=MAN LoopLink\r\nPressType=0\r\nDemoMode=1\r\nHandshake=7\r\n");
  // Save writes back to the file the configuration was loaded from.
  ASSERT_TRUE(config.Save());
  EXPECT_EQ(FileSystem::Current().ReadBytes(dir / "CVLoopMAN.ini").value_or(""),
            "[GENERAL]\r\n"
            "DemoMode=1\r\n"
            "COM1=0\r\n"
            "COM2=0\r\n"
            "PathPresetRCV=..\\press1\\xml\\preset\r\n"
            "PathCurrentJob=..\\currentjob\r\n"
            "PathSynchronize=..\\..\\ColvaneMove\\Commands\r\n"
            "PathLoopKeysSND=..\\press1\\xml\\keyin\r\n"
            "PathLoopKeysRCV=..\\press1\\xml\\keyout\r\n"
            "PathScanSND=..\\press1\\xmldensity\r\n"
            "PathScanRCV=..\\press1\\xmldensity\\tmp\r\n"
            "PathCommands=..\\..\\ColvaneMove\\Commands\r\n"
            "PresetActive=0\r\n"
            "Units=6\r\n"
            "InkKeys=34\r\n"
            "Perfector=6\r\n"
            "MaxRange=250\r\n"
            "Lang=English\r\n"
            "System=MAN LoopLink\r\n"
            "ReverseKeysFrontSend=0\r\n"
            "ReverseKeysBackSend=0\r\n"
            "ReverseKeysFrontReceive=0\r\n"
            "ReverseKeysBackReceive=0\r\n"
            "SyncDelay=30\r\n"
            "HoursForResetSerial=0\r\n"
            "ScanSystem=0\r\n"
            "PathScanSystem=\r\n"
            "PressType=0\r\n"
            "LoopDelay=100\r\n"
            "COM_Synchronize=0\r\n"
            "CVTouchscreen_Control=0\r\n"
            "CVTouchscreen_Width=1024\r\n"
            "CVTouchscreen_Height=768\r\n"
            "CVTouchscreen_IP=\r\n"
            "CVTouchscreen_Port=0\r\n"
            "CVTouchscreen_Sync=\r\n"
            "Switchbox_Control=1\r\n"
            "Switchbox_RelayNumber=2\r\n"
            "Switchbox_RelayPort1=1\r\n"
            "Switchbox_RelayPort2=2\r\n"
            "Switchbox_IP=192.0.2.10\r\n"
            "Switchbox_Timeout=0\r\n"
            "AvailableLogs=0\r\n");
  // An RCI console stays an RCI console after a save.
  LoopConfig again;
  again.LoadIni(dir / "CVLoopMAN.ini");
  EXPECT_EQ(again.GetPressType(), 0);
  // SaveTo reports failure when the target folder does not exist.
  EXPECT_FALSE(config.SaveTo(dir / "missing-folder/CVLoopMAN.ini"));
}

TEST(LoopConfigTest, PlaceholderAddressesAreReportedWhereUsed) {
  TempFolder dir;
  struct Case {
    const char* lines;
    std::size_t warnings;
  };
  // A warning is counted for each placeholder address still in use: the switch box's on a serial
  // system unless an address is given, the box is off or demo mode is on; the press address on the
  // Ethernet system; none for the web system with PressType 1, which uses no switch box.
  const Case cases[] = {
      {"System=MAN LoopLink\r\n", 1},
      {"System=MAN LoopLink\r\nSwitchbox_IP=10.0.0.2\r\n", 0},
      {"System=MAN LoopLink\r\nSwitchbox_Control=0\r\n", 0},
      {"System=MAN LoopLink\r\nDemoMode=1\r\n", 0},
      {"System=KBA Ethernet\r\n", 1},  // the press; KBA systems use no switch box
      {"System=KBA Ethernet\r\nKBA_IPAdress=10.0.0.3\r\n", 0},
      {"System=MAN LoopWeb\r\nPressType=1\r\n", 0},
  };
  for (const auto& c : cases) {
    LoopConfig config = LoadLines(dir, "CVLoopMAN.ini", c.lines);
    EXPECT_EQ(config.PlaceholderWarnings().size(), c.warnings) << c.lines;
  }
}

TEST(LoopConfigTest, OptimisedTransferComesFromTheCockpitFile) {
  TempFolder dir;
  std::string app = dir / "app";
  ASSERT_TRUE(FileSystem::Current().CreateFolders(app));
  LoopConfig config;
  // ReadOptimizedTransfer looks for RIDadaduv/riDadaduv.ini beside the application folder, not
  // inside it, and gives 0 while that file is absent.
  EXPECT_EQ(config.ReadOptimizedTransfer(app), 0);
  ASSERT_TRUE(FileSystem::Current().CreateFolders(dir / "RIDadaduv"));
  ASSERT_TRUE(FileSystem::Current().WriteBytes(
      dir / "RIDadaduv/riDadaduv.ini",
      "<SETTINGS><OPTIMIZED_TRANSFER>2</OPTIMIZED_TRANSFER></SETTINGS>"));
  // The number between the opening and closing OPTIMIZED_TRANSFER tags is read and also kept for
  // GetOptimizedTransfer.
  EXPECT_EQ(config.ReadOptimizedTransfer(app), 2);
  EXPECT_EQ(config.GetOptimizedTransfer(), 2);
  ASSERT_TRUE(
      FileSystem::Current().WriteBytes(dir / "RIDadaduv/riDadaduv.ini", "<OPTIMIZED_TRANSFER>2"));
  EXPECT_EQ(config.ReadOptimizedTransfer(app), 0) << "no closing tag";
}

TEST(LoopConfigTest, KomoriJobsArePickedFromTheListByTheirIds) {
  TempFolder dir;
  LoopConfig config =
      LoadLines(dir, "CVLoopKomori.ini", "Komori_PresetID=2\r\nKomori_ReadbackID=7\r\n");
  // Before any id list is set, the job numbers are the configured ids themselves.
  EXPECT_EQ(config.GetKomoriPresetJob(), 2);
  // With a list, id 2 picks the entry at index 2, which is 42; id 7 has no entry in the
  // three-entry list, so the id is returned unchanged.
  config.SetKomoriJobIds({40, 41, 42});
  EXPECT_EQ(config.GetKomoriPresetJob(), 42);
  EXPECT_EQ(config.GetKomoriReadbackJob(), 7) << "no entry 7: the id itself";
}

}  // namespace
}  // namespace inkbridge
