/*
 * Drives LoopApp::Start against a temporary application folder, with the documents and
 * application-data folders pointed into it through environment variables and a fake clock fixed at
 * one instant. The tests check what start-up prepares: folders, the family INI file, the language
 * table, archived copies, the version file, start-up notes and the log. They also check how
 * start-up fails when no press family can be named, and how given special folders replace the
 * machine's. Another test checks that an older running copy in the same folder is ended, and
 * RunsABridge is tested alone on command lines.
 */
#include "app/LoopApp.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include <sys/wait.h>

#include "ScopedEnvironment.h"
#include "TempFolder.h"
#include "app/AppFolders.h"
#include "log/LogDecoder.h"
#include "platform/FileSystem.h"
#include "platform/Processes.h"

namespace inkbridge {
namespace {

using test::ScopedEnvironment;
using test::TempFolder;

// 2026-03-15 14:05:09 UTC.
constexpr std::int64_t kNow = 1773583509000;

// Each test gets a fresh folder and environment; ending an older copy is off by default so a test
// signals no process unless it asks to.
class LoopAppFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.Set("INKBRIDGE_DOCUMENTS", dir_ / "Documents");
    env_.Set("INKBRIDGE_APPDATA", dir_ / "AppData");
    options_.applicationFolder = dir_ / "app";
    options_.endOlderCopy = false;
  }
  // Builds paths inside the application folder; App("") gives the folder itself.
  std::string App(const std::string& name) const { return dir_ / ("app/" + name); }

  TempFolder dir_;
  ScopedEnvironment env_;
  LoopAppOptions options_;
  FakeClock clock_{kNow};
  LanguageTable languages_;
};

TEST_F(LoopAppFixture, StartUpPreparesFoldersConfigurationAndLanguage) {
  ASSERT_TRUE(FileSystem::Current().CreateFolders(App("Logs")));
  // An older version file, a file whose name only starts alike, and an old dated configuration
  // copy are planted so start-up's clean-up can be seen.
  ASSERT_TRUE(FileSystem::Current().WriteBytes(App("Logs/appversion_10.0.txt"), "old"));
  ASSERT_TRUE(FileSystem::Current().WriteBytes(App("Logs/AppVersionNotes.txt"), "kept"));
  ASSERT_TRUE(FileSystem::Current().WriteBytes(App("Logs/20200101_000000_cfg.cfg"), "old copy"));
  // Lang=Deutsch makes start-up load Language/Deutsch.xml, and AvailableLogs=1 turns on the HTML
  // log checked at the end.
  ASSERT_TRUE(FileSystem::Current().WriteBytes(App("CVLoopMAN.ini"),
                                               "[GENERAL]\r\nSystem=MAN LoopLink\r\nUnits=3\r\n"
                                               "CVTouchscreen_Control=2\r\nLang=Deutsch\r\n"
                                               "AvailableLogs=1\r\n"));
  // The action file lists unit 5 though Units is 3; the write-back keeps U1 to U3 and drops U5.
  ASSERT_TRUE(FileSystem::Current().WriteBytes(
      App("CVTouchscreen_Sync2.ini"), "[SYNCHRONIZE]\r\nStart=s\r\nU1=a\r\nU5=e\r\nEnd=z\r\n"));
  ASSERT_TRUE(FileSystem::Current().CreateFolders(App("Language")));
  ASSERT_TRUE(FileSystem::Current().WriteBytes(
      App("Language/Deutsch.xml"),
      "<sclang name=\"Deutsch\"><BT_HIDE>Minimieren</BT_HIDE></sclang>"));
  std::string versionFile = SuiteDataFolder::VersionFilePath(dir_ / "AppData");
  ASSERT_TRUE(FileSystem::Current().CreateFolders(FileSystem::Parent(versionFile)));
  // The suite's version file names the installation folder that suiteDataFolder reports.
  ASSERT_TRUE(FileSystem::Current().WriteBytes(versionFile, "InstallationFolder=ColvaneX\r\n"));

  LoopApp app(options_, clock_, languages_);
  std::string reason;
  ASSERT_TRUE(app.Start(reason)) << reason;

  EXPECT_EQ(app.titleSuffix(), " - v10.25.11.04");
  EXPECT_EQ(app.suiteDataFolder().folder(), "/NR/ColvaneX/");
  EXPECT_EQ(app.family().kind(), InstallationFamily::Kind::Man);
  EXPECT_EQ(app.config().GetUnits(), 3);
  EXPECT_EQ(app.config().GetLang(), "Deutsch");
  EXPECT_EQ(languages_.ActiveLanguage(), "Deutsch");
  EXPECT_EQ(languages_.Lookup("BT_HIDE"), "Minimieren");

  // The version file replaces older ones; other names stay.
  EXPECT_TRUE(FileSystem::Current().IsFile(App("Logs/AppVersion_10.25.11.04.txt")));
  EXPECT_FALSE(FileSystem::Current().Exists(App("Logs/appversion_10.0.txt")));
  EXPECT_TRUE(FileSystem::Current().Exists(App("Logs/AppVersionNotes.txt")));
  // The INI file and the action file are archived, old copies pruned.
  EXPECT_EQ(FileSystem::Current()
                .ReadBytes(App("Logs/20260315_140509_cfg.cfg"))
                .value_or("")
                .substr(0, 9),
            "[GENERAL]");
  // Copy names carry the fake clock's instant as a prefix; the INI copy is stored as cfg.cfg, not
  // under the INI file's own name.
  EXPECT_TRUE(FileSystem::Current().Exists(App("Logs/20260315_140509_CVTouchscreen_Sync2.ini")));
  // The copy dated years before the fake clock is pruned.
  EXPECT_FALSE(FileSystem::Current().Exists(App("Logs/20200101_000000_cfg.cfg")));
  // LoopLink in full touch-screen mode writes the action file back for its three units.
  EXPECT_EQ(FileSystem::Current().ReadBytes(App("CVTouchscreen_Sync2.ini")).value_or(""),
            "[SYNCHRONIZE]\r\nStart=s\r\nU1=a\r\nU2=\r\nU3=\r\nEnd=z\r\n"
            "[DUCTORPRESET]\r\nStart=\r\nU1=\r\nU2=\r\nU3=\r\nEnd=\r\n");
  // The switch box runs on the placeholder address: start-up says so, in red, in the log.
  ASSERT_EQ(app.notes().size(), 1u);
  // The note names the placeholder switch-box address; colour 1 marks it red.
  EXPECT_NE(app.notes()[0].text.find("192.0.2.10"), std::string::npos);
  EXPECT_EQ(app.notes()[0].colour, 1);
  // The log is decoded and must hold exactly this one record.
  auto records = LogDecoder::Decode(
                     FileSystem::Current().ReadBytes(App("Logs/logLOOP.html")).value_or(""), true)
                     .records;
  ASSERT_EQ(records.size(), 1u);
  EXPECT_NE(records[0].html.find("<span style='color:red'>Switchbox_IP is not set"),
            std::string::npos)
      << records[0].html;
}

TEST_F(LoopAppFixture, EmptyFolderStartsOnDefaults) {
  // The family option stands in for a missing INI file and picks its name and defaults.
  options_.family = "komori";
  LoopApp app(options_, clock_, languages_);
  std::string reason;
  ASSERT_TRUE(app.Start(reason)) << reason;
  EXPECT_TRUE(FileSystem::Current().IsDirectory(App("Logs")));
  EXPECT_EQ(app.iniPath(), App("CVLoopKomori.ini"));
  EXPECT_EQ(app.config().GetMaxRange(), 100);
  EXPECT_EQ(app.config().GetSyncDelay(), 10);
  EXPECT_EQ(app.config().GetLang(), "English");
  EXPECT_EQ(app.suiteDataFolder().folder(), "/NR/ColvanePerfect8/");
  EXPECT_FALSE(FileSystem::Current().Exists(App("CVLoopKomori.ini")))
      << "nothing to save without the suite";
  EXPECT_FALSE(FileSystem::Current().Exists(App("Logs/logLOOP.html"))) << "AvailableLogs is off";

  // Without the option, a folder with no family INI file names no press: nothing starts there.
  LoopAppOptions unnamed = options_;
  // With no family and no CVLoop*.ini in the folder, Start fails before it creates the folder.
  unnamed.family.clear();
  unnamed.applicationFolder = dir_ / "fresh";
  LoopApp unnamedApp(unnamed, clock_, languages_);
  EXPECT_FALSE(unnamedApp.Start(reason));
  EXPECT_NE(reason.find("no CVLoop*.ini here"), std::string::npos) << reason;
  EXPECT_FALSE(FileSystem::Current().Exists(dir_ / "fresh")) << "nothing is written";

  LoopAppOptions bad = options_;
  // An unknown family name fails Start, and the reason repeats the name.
  bad.family = "roland";
  LoopApp badApp(bad, clock_, languages_);
  EXPECT_FALSE(badApp.Start(reason));
  EXPECT_NE(reason.find("roland"), std::string::npos);
}

TEST_F(LoopAppFixture, SpecialFoldersGivenAsAValueReplaceTheMachines) {
  // The environment names dir_/Documents and dir_/AppData; the bridge is given others.
  options_.specialFolders.documents = dir_ / "given/Documents";
  options_.specialFolders.applicationData = dir_ / "given/AppData";
  options_.family = "man";  // the folder holds no INI file
  const std::string versionFile = SuiteDataFolder::VersionFilePath(dir_ / "given/AppData");
  ASSERT_TRUE(FileSystem::Current().CreateFolders(FileSystem::Parent(versionFile)));
  ASSERT_TRUE(FileSystem::Current().WriteBytes(versionFile, "InstallationFolder=ColvaneX\r\n"));
  LoopApp app(options_, clock_, languages_);
  std::string reason;
  ASSERT_TRUE(app.Start(reason)) << reason;

  EXPECT_EQ(app.applicationData(), dir_ / "given/AppData");
  EXPECT_EQ(app.suiteDataFolder().folder(), "/NR/ColvaneX/");
  // Locations and AppFolders::Of both must report the given folders, not the environment's.
  const ConfigLocations locations = app.Locations(true);
  EXPECT_EQ(locations.documents, dir_ / "given/Documents");
  EXPECT_EQ(locations.applicationData, dir_ / "given/AppData");
  // The bridge's folders carry them on to the loop and the drivers.
  const AppFolders folders = AppFolders::Of(app);
  EXPECT_EQ(folders.applicationData, dir_ / "given/AppData");
  EXPECT_EQ(folders.specialFolders.Path(SpecialFolder::Documents), dir_ / "given/Documents");
}

// Resolves /bin/sleep through any symbolic links; on error the empty result fails the test at its
// first assertion.
std::string Sleep() {
  std::error_code ec;
  auto path = std::filesystem::canonical("/bin/sleep", ec);
  return ec ? std::string() : path.string();
}

TEST_F(LoopAppFixture, EndsOnlyTheOlderCopyInItsOwnFolder) {
  std::string sleep = Sleep();
  ASSERT_FALSE(sleep.empty());
  ASSERT_TRUE(FileSystem::Current().CreateFolders(App("")));
  ASSERT_TRUE(FileSystem::Current().CreateFolders(dir_ / "other-press"));
  std::string reason;
  // Two sleeping processes, one started in the application folder and one elsewhere; only the
  // first may count as an older copy.
  int here = Processes::Launch(sleep, {"30"}, App(""), reason);
  int elsewhere = Processes::Launch(sleep, {"30"}, dir_ / "other-press", reason);
  ASSERT_GT(here, 0);
  ASSERT_GT(elsewhere, 0);

  options_.endOlderCopy = true;
  options_.executable = sleep;  // stands in for this program
  options_.family = "man";      // the folder holds no INI file
  LoopApp app(options_, clock_, languages_);
  ASSERT_TRUE(app.Start(reason)) << reason;

  int status = 0;
  // Start must have sent SIGTERM to the copy in its own folder; WaitForExit gives a death by
  // signal as 128 plus the signal number.
  EXPECT_TRUE(Processes::WaitForExit(here, 2000, &status));
  EXPECT_EQ(status, 128 + SIGTERM);
  // waitpid with WNOHANG returns 0 while the child still runs; the child is then killed and reaped
  // so it does not outlive the test.
  EXPECT_EQ(::waitpid(elsewhere, nullptr, WNOHANG), 0) << "the copy of another press runs on";
  ::kill(elsewhere, SIGKILL);
  ::waitpid(elsewhere, nullptr, 0);
}

TEST(LoopAppTest, OnlyCommandLinesThatRunABridgeCountAsAnOlderCopy) {
  struct Case {
    std::vector<std::string> arguments;
    bool bridge;
  };
  // Only the bare program, run and demo count as a bridge; sim, log, config, inspect and
  // check-port do not, whatever options come before the verb.
  const Case cases[] = {
      {{"/opt/inkbridge/inkbridge"}, true},
      {{"inkbridge", "run"}, true},
      {{"inkbridge", "run", "--family", "kba"}, true},
      {{"inkbridge", "demo", "--once"}, true},
      // A simulator or a log viewer started in the application folder holds no console line.
      {{"inkbridge", "sim", "man-rci", "--link", "dev/COM1"}, false},
      {{"inkbridge", "log", "--follow"}, false},
      {{"inkbridge", "config"}, false},
      {{"inkbridge", "inspect", "job.xml"}, false},
      {{"inkbridge", "check-port", "1"}, false},
      // Options may stand before the verb.
      {{"inkbridge", "--family", "kba", "run"}, true},
      {{"inkbridge", "--family", "kba", "sim", "kba"}, false},
  };
  for (const auto& c : cases) {
    // The last argument labels a failing case.
    EXPECT_EQ(LoopApp::RunsABridge(c.arguments), c.bridge) << c.arguments.back();
  }
}

}  // namespace
}  // namespace inkbridge
