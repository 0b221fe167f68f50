/*
 * Tests how LoopConfig::Load takes settings from the suite's files. ConfigImport::SuiteValue reads
 * NAME=value$; entries from config.cfg. The fixture builds a temporary tree of documents and
 * application-data folders holding the suite folder, plus an application folder for the INI file.
 * Each test writes suite files, loads, and checks the resulting paths and values, where they came
 * from and the import report. The cases cover config.cfg paths, pressconnection.xml values that
 * override the INI and get saved, drive-relative paths, broken or deep files, links at the .sil
 * copy names, and read-only loads that write nothing.
 */
#include "app/ConfigImport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TempFolder.h"
#include "app/LoopConfig.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"

namespace inkbridge {
namespace {

using test::TempFolder;

// The value runs from the first "=" after the name to "$;", so the "=" inside C:\a=b\keyin stays
// in the value. An empty value gives "", which is distinct from the nullopt returned for an absent
// or unterminated entry.
TEST(ConfigImportTest, SuiteValueTakesTheTextBetweenEqualsAndTerminator) {
  const std::string text =
      "CVL PRESET PATH=C:\\Suite\\preset$;\r\n"
      "CVL INPUT PATH=C:\\a=b\\keyin$;\r\n"
      "NOTE=see CVL SCAN PATH=elsewhere$;\r\n"
      "CVL EMPTY=$;"
      "CVL OPEN=no terminator";
  struct Case {
    const char* name;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"CVL PRESET PATH", "C:\\Suite\\preset"},
      {"CVL INPUT PATH", "C:\\a=b\\keyin"},  // the first "=" ends the name
      {"CVL SCAN PATH", std::nullopt},       // a name inside another value is no entry
      {"CVL EMPTY", ""},
      {"CVL OPEN", std::nullopt},  // an entry the suite has not finished
      {"CVL OUTPUT PATH", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ConfigImport::SuiteValue(text, c.name), c.want) << c.name;
}

// A temporary machine: documents and application data with the suite's folder, an application
// folder with the INI file.
class ConfigImportFixture : public ::testing::Test {
 protected:
  // suiteDataFolder begins and ends with "/", so SuiteFolder is a plain concatenation. An ASSERT
  // in SetUp stops the test when the folders cannot be made.
  void SetUp() override {
    locations_.documents = dir_ / "Documents";
    locations_.applicationData = dir_ / "AppData";
    locations_.suiteDataFolder = "/NR/ColvanePerfect8/";
    ASSERT_TRUE(FileSystem::Current().CreateFolders(SuiteFolder()));
    ASSERT_TRUE(FileSystem::Current().CreateFolders(dir_ / "app"));
  }
  std::string SuiteFolder() const { return locations_.documents + locations_.suiteDataFolder; }
  std::string IniPath() const { return dir_ / "app/CVLoopMAN.ini"; }
  void WriteSuiteFile(const std::string& name, const std::string& text) {
    ASSERT_TRUE(FileSystem::Current().WriteBytes(SuiteFolder() + name, text));
  }
  // The INI is written, under a [GENERAL] header, only when lines are given. A later Load() with
  // no argument therefore reads whatever INI an earlier call left, or none at all. Each call
  // builds a fresh LoopConfig on the fixture's fake clock.
  LoopConfig Load(const std::string& iniLines = "") {
    if (!iniLines.empty()) {
      EXPECT_TRUE(FileSystem::Current().WriteBytes(IniPath(), "[GENERAL]\r\n" + iniLines));
    }
    LoopConfig config;
    config.Load(IniPath(), locations_, clock_);
    return config;
  }

  TempFolder dir_;
  ConfigLocations locations_;
  FakeClock clock_{1773583509000};
};

TEST_F(ConfigImportFixture, SuiteConfigSetsTheExchangeFolders) {
  WriteSuiteFile("config.cfg",
                 "CVL PRESET PATH=/srv/suite/preset$;\r\n"
                 "CVL INPUT PATH=/srv/suite/keyin$;\r\n"
                 "CVL OUTPUT PATH=/srv/suite/keyout$;\r\n"
                 "CVL COMMAND PATH=/srv/suite/commands$;\r\n"
                 "CVL SCAN PATH=/srv/suite/scan$;\r\n");
  LoopConfig config = Load();
  EXPECT_EQ(config.GetPathPresetRCV(), "/srv/suite/preset");
  // INPUT PATH fills the keys-send path and OUTPUT PATH the keys-receive path.
  EXPECT_EQ(config.GetPathLoopKeysSND(), "/srv/suite/keyin");
  EXPECT_EQ(config.GetPathLoopKeysRCV(), "/srv/suite/keyout");
  EXPECT_EQ(config.GetPathCommands(), "/srv/suite/commands");
  // COMMAND PATH fills both the commands and the synchronize paths.
  EXPECT_EQ(config.GetPathSynchronize(), "/srv/suite/commands");
  EXPECT_EQ(config.GetPathScanSND(), "/srv/suite/scan");
  // The scan receive folder is SCAN PATH with /tmp appended.
  EXPECT_EQ(config.GetPathScanRCV(), "/srv/suite/scan/tmp");
  // Once config.cfg is read, the current-job folder moves under application data plus the suite
  // folder.
  EXPECT_EQ(config.GetPathCurrentJob(),
            locations_.applicationData + "/NR/ColvanePerfect8/currentjob");
  EXPECT_EQ(config.OriginOf(*LoopConfigFields::Find("PathCommands")).source,
            ConfigSource::ConfigCfg);
  EXPECT_TRUE(config.importReport().suiteConfigRead);
  EXPECT_FALSE(FileSystem::Current().Exists(SuiteFolder() + "config.sil")) << "the copy is deleted";
  EXPECT_TRUE(FileSystem::Current().Exists(SuiteFolder() + "config.cfg"));
  // With no pressconnection.xml nothing is saved, so the INI file is never created.
  EXPECT_FALSE(FileSystem::Current().Exists(IniPath())) << "no press-connection file, no save";
}

// The ".sil" copies are the bridge's own names: a link placed there is replaced, and the file it
// points to is never written. A deeply nested press connection is a broken one, not a crash.
TEST_F(ConfigImportFixture, LinksAtTheCopyNamesAndDeepFilesHarmNothing) {
  WriteSuiteFile("config.cfg", "CVL PRESET PATH=/srv/suite/preset$;\r\n");
  ASSERT_TRUE(FileSystem::Current().WriteBytes(dir_ / "precious.txt", "keep me"));
  std::string deep = "<PC>";
  // 100000 nested Press elements that are never closed make a file too deep to parse, and loading
  // it must simply fail.
  for (int i = 0; i < 100000; ++i) deep += "<Press Units=\"4\">";
  WriteSuiteFile("pressconnection.xml", deep);
  for (const char* copy : {"config.sil", "pressconnection.sil"}) {
    std::error_code ec;
    // Links at both copy names point at precious.txt; loading must replace the links, and the last
    // check shows the target still holds "keep me".
    std::filesystem::create_symlink(dir_ / "precious.txt", SuiteFolder() + copy, ec);
    ASSERT_FALSE(ec) << ec.message();
  }

  // Units=8 from the INI survives because the press connection is not parsed, while config.cfg's
  // preset path still applies.
  LoopConfig config = Load("Units=8\r\n");
  EXPECT_EQ(config.GetPathPresetRCV(), "/srv/suite/preset");
  EXPECT_EQ(config.GetUnits(), 8);
  EXPECT_TRUE(config.importReport().pressConnectionFound);
  EXPECT_FALSE(config.importReport().pressConnectionParsed);
  EXPECT_EQ(FileSystem::Current().ReadBytes(dir_ / "precious.txt").value_or(""), "keep me");
}

TEST_F(ConfigImportFixture, MissingNamesAndEmptyTextsLeaveThePaths) {
  // INPUT PATH has an empty value, so the INI's PathLoopKeysSND stays; COMMAND PATH is absent, so
  // PathCommands keeps its default.
  WriteSuiteFile("config.cfg", "CVL PRESET PATH=/srv/p$;CVL INPUT PATH=$;");
  LoopConfig config =
      Load("PathLoopKeysSND=C:\\in\r\nPathScanSND=C:\\scan\r\nPathScanRCV=C:\\rcv\r\n");
  EXPECT_EQ(config.GetPathPresetRCV(), "/srv/p");
  EXPECT_EQ(config.GetPathLoopKeysSND(), "C:\\in");
  EXPECT_EQ(config.GetPathScanSND(), "C:\\scan");
  EXPECT_EQ(config.GetPathScanRCV(), "C:\\rcv");
  EXPECT_EQ(config.GetPathCommands(), "..\\..\\ColvaneMove\\Commands");

  // An empty config.cfg does not count as read. The preset path and the current-job folder
  // therefore keep their defaults, while the INI written above still supplies its paths.
  WriteSuiteFile("config.cfg", "");
  config = Load();
  EXPECT_EQ(config.GetPathPresetRCV(), "..\\press1\\xml\\preset");
  EXPECT_EQ(config.GetPathCurrentJob(), "..\\currentjob") << "an empty file sets nothing";
  EXPECT_FALSE(config.importReport().suiteConfigRead);
}

TEST_F(ConfigImportFixture, DriveRelativePathsAreCompleted) {
  // A path starting with "\" or with a top folder that does not exist gets application data
  // prepended. /tmp exists and stays as it is, and PathScanSystem is never completed.
  LoopConfig config = Load(
      "PathCommands=\\NR\\Commands\r\nPathPresetRCV=/tmp/preset\r\n"
      "PathScanSND=/NR-absent/scan\r\nPathScanSystem=\\NR\\scansystem\r\n");
  EXPECT_EQ(config.GetPathCommands(), locations_.applicationData + "\\NR\\Commands");
  EXPECT_EQ(config.GetPathPresetRCV(), "/tmp/preset");
  EXPECT_EQ(config.GetPathScanSND(), locations_.applicationData + "/NR-absent/scan");
  EXPECT_EQ(config.GetPathScanSystem(), "\\NR\\scansystem") << "not an exchange folder";
}

TEST_F(ConfigImportFixture, PressConnectionOverridesAndIsSaved) {
  WriteSuiteFile(
      "pressconnection.xml",
      "<?xml version=\"1.0\"?>\r\n"
      "<PressConnection>\r\n"
      "  <Press Units=\"5\" Keys=\"28\"><Perfector>3</Perfector></Press>\r\n"
      "  <CVSwitchbox SwitchBoxActive=\"0\"><SwitchBoxIP>10.1.2.3</SwitchBoxIP></CVSwitchbox>\r\n"
      "  <CVLoopMAN COM1=\"2\" COM2=\"6\" COM3=\"7\" Press_PC=\"MS-DOS\" "
      "Inkpreset_active=\"TRUE\"/>\r\n"
      "</PressConnection>\r\n");
  // Each INI value here is one the press connection changes: Units 8 becomes 5, PresetActive 0
  // becomes 1 from Inkpreset_active TRUE, and LoopDelay 50 becomes 100.
  LoopConfig config = Load("System=MAN LoopLink\r\nUnits=8\r\nLoopDelay=50\r\nPresetActive=0\r\n");
  EXPECT_EQ(config.GetUnits(), 5);
  EXPECT_EQ(config.GetInkKeys(), 28);
  EXPECT_EQ(config.GetPerfector(), 3);
  EXPECT_FALSE(config.GetSwitchboxControlSetting());
  EXPECT_EQ(config.GetSwitchboxIP(), "10.1.2.3");
  EXPECT_EQ(config.GetCOM1(), 2);
  EXPECT_EQ(config.GetCOM2(), 6);
  // COM3 from the CVLoopMAN element fills the synchronize line.
  EXPECT_EQ(config.GetCOMSynchronize(), 7);
  EXPECT_EQ(config.GetPressType(), 0);
  EXPECT_EQ(config.GetLoopDelay(), 100) << "the RCI rule holds for a press type the suite set";
  EXPECT_EQ(config.GetPresetActive(), 1);
  EXPECT_EQ(config.OriginOf(*LoopConfigFields::Find("Units")).source,
            ConfigSource::PressConnection);
  EXPECT_FALSE(FileSystem::Current().Exists(SuiteFolder() + "pressconnection.sil"));

  // ASSERT, because the reads below mean nothing without a saved file. The saved INI holds the
  // press values under GENERAL, including the switch box address as Switchbox_IP.
  ASSERT_TRUE(config.importReport().saved);
  IniFile saved(IniPath());
  EXPECT_EQ(saved.GetInt("GENERAL", "Units", 0), 5);
  EXPECT_EQ(saved.GetInt("GENERAL", "PressType", -1), 0);
  EXPECT_EQ(saved.GetString("GENERAL", "Switchbox_IP", ""), "10.1.2.3");
}

TEST_F(ConfigImportFixture, PressConnectionElementsOfEachFamily) {
  struct Case {
    const char* element;
    const char* key;
    int want;
  };
  // Komori and KBANet elements give PresetActive 1 unless it is FALSE, whether as attribute or
  // child. Under CVLoopMAN, "yes" gives 0 and only an absent attribute leaves the INI's 2. Units
  // 30 is brought down to 12, and Units 4 brings Perfector down from 6.
  const Case cases[] = {
      {"<CVLoopKomori COM1=\"3\" COM2=\"4\"/>", "COM1", 4},  // the Komori lines are crossed
      {"<CVLoopKomori COM1=\"3\" COM2=\"4\"/>", "COM2", 3},
      {"<CVLoopKomori PQC_version=\"2\" Console_version=\"6\"/>", "PQC_Type", 4},
      {"<CVLoopKomori PQC_version=\"3\" Console_version=\"6\"/>", "Komori_Type", 6},
      {"<CVLoopKomori/>", "PresetActive", 1},
      {"<CVLoopKomori Inkpreset_active=\"FALSE\"/>", "PresetActive", 0},
      {"<CVLoopKomori Inkpreset_active=\"no\"/>", "PresetActive", 1},
      {"<CVLoopKBANet/>", "PresetActive", 1},
      {"<CVLoopKBANet><Inkpreset_active>FALSE</Inkpreset_active></CVLoopKBANet>", "PresetActive",
       0},
      {"<CVLoopMAN Inkpreset_active=\"yes\"/>", "PresetActive", 0},
      {"<CVLoopMAN/>", "PresetActive", 2},  // untouched
      {"<CVLoopMAN Press_PC=\"WINDOWS\"/>", "PressType", 1},
      {"<CVLoopMAN Press_PC=\"OS/2\"/>", "PressType", 0},  // untouched
      {"<Press Units=\"30\"/>", "Units", 12},              // the INI file's rules apply
      {"<Press Units=\"4\"/>", "Perfector", 4},            // Perfector follows the fewer units
      {"<CVSwitchbox SwitchBoxIP=\"10.1\"/>", "Switchbox_IP", 0},
  };
  for (const auto& c : cases) {
    WriteSuiteFile("pressconnection.xml", std::string("<PC>") + c.element + "</PC>");
    // Every case starts from the same INI, so any change from PressType 0, PresetActive 2 or
    // Perfector 6 comes from the element alone.
    LoopConfig config = Load("System=Komori\r\nPressType=0\r\nPresetActive=2\r\nPerfector=6\r\n");
    const LoopConfigField& field = *LoopConfigFields::Find(c.key);
    if (field.type == ConfigValueType::Text) {
      EXPECT_EQ(LoopConfigFields::Format(field, config.values()), "192.0.2.10") << c.element;
    } else {
      EXPECT_EQ(LoopConfigFields::IntegerOf(field, config.values()), c.want) << c.element;
    }
  }
}

TEST_F(ConfigImportFixture, ABrokenPressConnectionIsIgnored) {
  // The Press element is never closed, so the file does not parse. The INI keeps Units=8 and is
  // left byte for byte as written.
  WriteSuiteFile("pressconnection.xml", "<PC><Press Units=\"4\"></PC>");
  LoopConfig config = Load("Units=8\r\n");
  EXPECT_EQ(config.GetUnits(), 8);
  EXPECT_TRUE(config.importReport().pressConnectionFound);
  EXPECT_FALSE(config.importReport().pressConnectionParsed);
  EXPECT_FALSE(config.importReport().saved);
  EXPECT_EQ(FileSystem::Current().ReadBytes(IniPath()).value_or(""), "[GENERAL]\r\nUnits=8\r\n");
}

TEST_F(ConfigImportFixture, ReadOnlyLoadsTouchNothing) {
  WriteSuiteFile("config.cfg", "CVL PRESET PATH=/srv/p$;");
  WriteSuiteFile("pressconnection.xml", "<PC><Press Units=\"4\"/></PC>");
  // Read-only still applies both suite files' values in memory, but saves nothing and makes no
  // .sil copies.
  locations_.readOnly = true;
  LoopConfig config = Load("Units=8\r\n");
  EXPECT_EQ(config.GetPathPresetRCV(), "/srv/p");
  EXPECT_EQ(config.GetUnits(), 4);
  EXPECT_FALSE(config.importReport().saved);
  EXPECT_EQ(FileSystem::Current().ReadBytes(IniPath()).value_or(""), "[GENERAL]\r\nUnits=8\r\n");
  EXPECT_EQ(FileSystem::Current().List(SuiteFolder()).size(), 2u) << "no .sil copies";
}

}  // namespace
}  // namespace inkbridge
