/*
 * Tests three parts of SettingsValues: how ParsePort accepts port text, how Problem names the
 * first value that cannot be taken, and the round trip through LoopConfig by Of and ApplyTo. Each
 * test puts its cases in a table and prints the case on a failure, so one bad case does not hide
 * the rest.
 */
#include "app/SettingsValues.h"

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

TEST(SettingsValuesTest, APortIsADecimalNumberInRange) {
  struct Case {
    const char* text;
    bool ok;
    int port;
  };
  // Only plain decimal digits from 0 to 255 pass, with spaces or tabs around them allowed. Signs,
  // hex, inner spaces, letters, empty text and values too large for an int are refused.
  const Case cases[] = {{"0", true, 0},           {"7", true, 7},     {" 12\t", true, 12},
                        {"255", true, 255},       {"256", false, 0},  {"-1", false, 0},
                        {"", false, 0},           {"  ", false, 0},   {"COM3", false, 0},
                        {"3a", false, 0},         {"0x10", false, 0}, {"1 2", false, 0},
                        {"99999999999", false, 0}};
  for (const Case& c : cases) {
    // -5 is never an accepted result, so it shows that a refused text leaves port as it was.
    int port = -5;
    EXPECT_EQ(SettingsValues::ParsePort(c.text, port), c.ok) << "\"" << c.text << "\"";
    EXPECT_EQ(port, c.ok ? c.port : -5) << "\"" << c.text << "\"";
  }
}

TEST(SettingsValuesTest, ValuesThatCannotBeTakenAreNamed) {
  test::TempFolder root;
  // The exchange folder must exist, because Problem checks that each configured folder is there.
  FileSystem::Current().CreateFolders(root / "app/exchange");
  const AppFolders folders{root / "app", root / "appdata", "/NR/Test/"};
  SettingsValues good;
  good.system = "MAN LoopLink";
  for (std::string* path :
       {&good.pathPresetRcv, &good.pathLoopKeysSnd, &good.pathLoopKeysRcv, &good.pathScanSnd,
        &good.pathScanRcv, &good.pathCommands, &good.pathCurrentJob, &good.pathSynchronize}) {
    *path = "exchange";  // relative to the application folder
  }
  const std::vector<std::string> man = {"MAN LoopLink", "MAN LoopWeb"};
  EXPECT_EQ(good.Problem(folders, man), "");

  struct Case {
    const char* label;
    void (*change)(SettingsValues&);
    const char* problem;  // the beginning of the text
  };
  const Case cases[] = {
      {"a system of another family", [](SettingsValues& v) { v.system = "Komori"; },
       "The system \"Komori\" is not one"},
      {"a scan system beyond the list", [](SettingsValues& v) { v.scanSystem = 6; },
       "Unknown scan system 6"},
      {"a port out of range", [](SettingsValues& v) { v.com2 = 300; },
       "The serial port 300 is out of range"},
      {"a folder that does not exist", [](SettingsValues& v) { v.pathScanRcv = "nowhere"; },
       "The folder for PathScanRCV does not exist"},
      {"no folder", [](SettingsValues& v) { v.pathCommands.clear(); },
       "No folder is given for PathCommands"},
      {"the synchronise folder of MAN LoopLink",
       [](SettingsValues& v) { v.pathSynchronize = "nowhere"; },
       "The folder for PathSynchronize does not exist"},
  };
  for (const Case& c : cases) {
    SettingsValues v = good;
    c.change(v);
    // rfind from position 0 can match only at the start, so a result of 0 means the problem text
    // begins with the expected words.
    EXPECT_EQ(v.Problem(folders, man).rfind(c.problem, 0), 0u)
        << c.label << ": " << v.Problem(folders, man);
  }

  // Other systems have no synchronise folder to check.
  SettingsValues web = good;
  // The lower-case spelling still counts as a known system, since Problem returns "" rather than
  // refusing it. The missing synchronise folder goes unreported for this system.
  web.system = "man loopweb";
  web.pathSynchronize = "nowhere";
  EXPECT_EQ(web.Problem(folders, man), "");
}

TEST(SettingsValuesTest, TakenOverIntoTheConfigurationAndBack) {
  LoopConfig config;
  SettingsValues v = SettingsValues::Of(config);
  v.system = "MAN LoopWeb";
  v.lang = "Deutsch";
  v.scanSystem = 3;
  v.com1 = 4;
  v.com2 = 5;
  v.pathCommands = "c";
  v.pathSynchronize = "s";
  v.ApplyTo(config);
  // Equality after ApplyTo and then Of shows that every field changed above survives the trip
  // through the configuration.
  EXPECT_EQ(SettingsValues::Of(config), v);
  // ScanSystemNames is indexed by scan-system number, so entry 3 is the one whose patterns use the
  // two scan folders.
  EXPECT_EQ(SettingsValues::ScanSystemNames().at(3), "Tessera with any instrument");
}

}  // namespace
}  // namespace inkbridge
