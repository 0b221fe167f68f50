/*
 * Runs the inkbridge binary through a shell in a temporary app folder and reads the table the
 * config verb prints, one row per key. Before any run, each test points INKBRIDGE_DOCUMENTS and
 * INKBRIDGE_APPDATA into its own temporary folder, so every source a row names comes from files
 * the test wrote. RowOf cuts out one key's row, so each check looks for a value, its source or a
 * note on that row alone.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <sys/wait.h>

#include "ScopedEnvironment.h"
#include "TempFolder.h"
#include "app/LoopConfig.h"
#include "app/LoopConfigFields.h"
#include "platform/FileSystem.h"

namespace inkbridge {
namespace {

using test::ScopedEnvironment;
using test::TempFolder;

// Runs "inkbridge <arguments>" in folder; the output and the exit status.
std::pair<std::string, int> RunInkbridge(const std::string& folder, const std::string& arguments) {
  // stderr is merged into stdout, so warnings land in the same text the rows are read from.
  std::string command =
      "cd '" + folder + "' && '" INKBRIDGE_BIN_DIR "/inkbridge' " + arguments + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {"", -1};
  std::string output;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  int status = ::pclose(pipe);
  // A child that did not end through exit, or a failed pclose, gives -1 rather than a status.
  return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// The row of key in the verb's table: the text after the key, up to the line end.
std::string RowOf(const std::string& output, const std::string& key) {
  // The newline before the key anchors it to a line start, and the space after it keeps "Units"
  // from matching the "UnitsNodeIDs" row. E.g. "\nUnits    4 default\n" gives "    4 default" for
  // key Units.
  auto at = output.find("\n" + key + " ");
  if (at == std::string::npos) return {};
  // On a last line with no newline, end is npos and substr takes the rest of the output.
  auto end = output.find('\n', at + 1);
  return output.substr(at + 1 + key.size(), end - at - 1 - key.size());
}

class ConfigVerbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set in this process before any run, so the popen child inherits them.
    env_.Set("INKBRIDGE_DOCUMENTS", dir_ / "Documents");
    env_.Set("INKBRIDGE_APPDATA", dir_ / "AppData");
    ASSERT_TRUE(FileSystem::Current().CreateFolders(dir_ / "app"));
  }
  TempFolder dir_;
  ScopedEnvironment env_;
};

TEST_F(ConfigVerbTest, AnEmptyFolderShowsEveryDefault) {
  // The family is named: without it a folder with no INI file is refused.
  auto [output, status] = RunInkbridge(dir_ / "app", "config --family man");
  ASSERT_EQ(status, 0) << output;
  // A default-constructed LoopConfig holds the values the verb must show for a folder with no
  // files.
  LoopConfig defaults;
  for (const auto& field : LoopConfigFields::All()) {
    std::string row = RowOf(output, field.key);
    ASSERT_FALSE(row.empty()) << field.key << " missing from\n" << output;
    std::string value = LoopConfigFields::Format(field, defaults.values());
    // Text values are printed quoted, so quotes are added before the search; the spaces around the
    // value keep 4 from matching inside 14.
    if (field.type == ConfigValueType::Text) value = "\"" + value + "\"";
    EXPECT_NE(row.find(" " + value + " "), std::string::npos) << field.key << ":" << row;
    EXPECT_NE(row.find("default"), std::string::npos) << field.key << ":" << row;
  }
  EXPECT_NE(output.find("Installation family   man"), std::string::npos);
  EXPECT_NE(output.find("/NR/ColvanePerfect8/"), std::string::npos);
  EXPECT_NE(output.find("warning: Switchbox_IP"), std::string::npos);
  // The verb may only read: the app folder must stay empty.
  EXPECT_TRUE(FileSystem::Current().List(dir_ / "app").empty()) << "the verb writes nothing";
}

// Three sources: the INI sets COM2 and SyncDelay, config.cfg the preset path and
// pressconnection.xml the unit count, and each row must name its own. With no --family, the family
// is taken from the INI's file name.
TEST_F(ConfigVerbTest, ShowsTheSourcesAndTheFamily) {
  ASSERT_TRUE(FileSystem::Current().WriteBytes(
      dir_ / "app/CVLoopKBANet.ini",
      "[GENERAL]\r\nSystem=KBA Ethernet\r\nCOM2=4\r\nSyncDelay=12\r\n"));
  std::string suite = dir_ / "Documents/NR/ColvanePerfect8";
  ASSERT_TRUE(FileSystem::Current().CreateFolders(suite));
  ASSERT_TRUE(
      FileSystem::Current().WriteBytes(suite + "/config.cfg", "CVL PRESET PATH=/srv/preset$;"));
  ASSERT_TRUE(FileSystem::Current().WriteBytes(suite + "/pressconnection.xml",
                                               "<PC><Press Units=\"4\"/></PC>"));

  auto [output, status] = RunInkbridge(dir_ / "app", "config");
  ASSERT_EQ(status, 0) << output;
  EXPECT_NE(output.find("Installation family   kba (from CVLoopKBANet.ini)"), std::string::npos)
      << output;
  EXPECT_NE(RowOf(output, "COM2").find("INI"), std::string::npos);
  EXPECT_NE(RowOf(output, "PathPresetRCV").find("config.cfg"), std::string::npos);
  EXPECT_NE(RowOf(output, "Units").find("pressconnection.xml"), std::string::npos);
  EXPECT_NE(RowOf(output, "SyncDelay").find("set because KBA_IPAdress is empty"),
            std::string::npos);
  EXPECT_NE(output.find("warning: KBA_IPAdress"), std::string::npos);
  // The unit count from pressconnection.xml must not be written back into the INI.
  EXPECT_EQ(
      FileSystem::Current().ReadBytes(dir_ / "app/CVLoopKBANet.ini").value_or("").find("Units"),
      std::string::npos)
      << "the INI file is not saved";

  // With --family komori the KBA file is not read: the Komori INI is reported missing, and
  // SyncDelay shows 10, not the 12 set in the KBA file.
  auto [komori, komoriStatus] = RunInkbridge(dir_ / "app", "config --family komori");
  ASSERT_EQ(komoriStatus, 0);
  EXPECT_NE(komori.find("CVLoopKomori.ini (missing)"), std::string::npos);
  EXPECT_NE(RowOf(komori, "SyncDelay").find(" 10 "), std::string::npos);

  auto [bad, badStatus] = RunInkbridge(dir_ / "app", "config --family roland");
  EXPECT_NE(badStatus, 0);
}

// Four unit ids and four node ids for four units: only the UnitsNodeIDs row must explain that each
// unit needs an upper and a lower node.
TEST_F(ConfigVerbTest, IdListsTooShortForTheWebConsolesAreNamed) {
  ASSERT_TRUE(FileSystem::Current().WriteBytes(
      dir_ / "app/CVLoopMAN.ini",
      "[GENERAL]\r\nSystem=MAN LoopWeb\r\nPressType=1\r\nUnits=4\r\nPerfector=2\r\n"
      "UnitIDs=11,12,13,14\r\nUnitsNodeIDs=1,2,3,4\r\n"));
  auto [output, status] = RunInkbridge(dir_ / "app", "config");
  ASSERT_EQ(status, 0) << output;
  EXPECT_NE(RowOf(output, "UnitsNodeIDs")
                .find("UnitsNodeIDs names 4 nodes for 4 units: it lists the upper node of units 1 "
                      "to 4, then their lower node, e.g. UnitsNodeIDs=1,2,3,4,11,12,13,14"),
            std::string::npos)
      << output;
  EXPECT_EQ(RowOf(output, "UnitIDs").find("names"), std::string::npos) << "the unit ids suffice";
}

}  // namespace
}  // namespace inkbridge
