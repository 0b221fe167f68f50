// inkbridge init, run as the program it is: the folder it makes for each family, the INI file it
// writes read back, a bridge started there, and a folder that already holds an installation.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "BridgeProcess.h"
#include "TempFolder.h"
#include "app/InstallationFamily.h"
#include "app/LoopConfig.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"

namespace inkbridge {
namespace {

using test::kProgram;
using test::Output;
using test::TempFolder;

// Runs a command line in folder; stdout and stderr apart.
struct Ran {
  int exitCode = -1;
  std::string out;
  std::string err;
};

Ran Inkbridge(const TempFolder& dir, const std::string& folder, const std::string& arguments) {
  Ran run;
  const std::string err = dir / "stderr.txt";
  run.out = Output("cd '" + folder + "' && '" + kProgram + "' " + arguments + " 2>'" + err + "'",
                   run.exitCode);
  run.err = FileSystem::Current().ReadBytes(err).value_or("");
  return run;
}

// Every file below folder with its bytes, to tell that nothing changed.
std::vector<std::pair<std::string, std::string>> Snapshot(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string path = entry.path().string();
    files.emplace_back(path, entry.is_directory()
                                 ? "<folder>"
                                 : FileSystem::Current().ReadBytes(path).value_or("<unreadable>"));
  }
  std::sort(files.begin(), files.end());
  return files;
}

class InitVerbTest : public ::testing::TestWithParam<InstallationFamily::Kind> {};

TEST_P(InitVerbTest, MakesAFolderWhoseIniReadsBackAtTheDefaults) {
  const InstallationFamily family(GetParam());
  TempFolder dir;
  const std::string folder = dir / "srv/press1";
  Ran init = Inkbridge(dir, dir.path(),
                       std::string("init --family ") + family.OptionName() + " --folder " + folder);
  ASSERT_EQ(init.exitCode, 0) << init.out << init.err;
  EXPECT_NE(init.out.find("made " + folder), std::string::npos) << init.out;
  EXPECT_NE(init.out.find("Next:"), std::string::npos) << init.out;

  for (const char* file : {"Templates/CVL_template.XML", "Language/English.xml"}) {
    EXPECT_EQ(FileSystem::Current().ReadBytes(FileSystem::Join(folder, file)),
              FileSystem::Current().ReadBytes(std::string(INKBRIDGE_SOURCE_DIR) + "/" + file))
        << file;
  }
  EXPECT_TRUE(FileSystem::Current().IsDirectory(folder + "/Logs"));
  const std::string devNote = FileSystem::Current().ReadBytes(folder + "/dev/README").value_or("");
  EXPECT_NE(devNote.find("ln -s /dev/ttyUSB0 dev/COM1"), std::string::npos) << devNote;

  // Read back, the file gives what a file naming only the family's system gives: the defaults
  // and the load's rules for that system and file.
  const std::string iniPath = FileSystem::Join(folder, family.IniFileName());
  LoopConfig made;
  made.LoadIni(iniPath);
  LoopConfig defaults;
  defaults.LoadIni(
      IniFile::FromText(iniPath, "[GENERAL]\r\nSystem=" + family.Systems().front() + "\r\n"));
  EXPECT_EQ(made.GetSystem(), family.Systems().front());
  for (const auto& field : LoopConfigFields::All()) {
    EXPECT_EQ(LoopConfigFields::Format(field, made.values()),
              LoopConfigFields::Format(field, defaults.values()))
        << field.key;
  }

  // Every key stands in the file, right below the comment that says what it is.
  const std::string text = FileSystem::Current().ReadBytes(iniPath).value_or("");
  const IniFile ini(iniPath);
  int keys = 0;
  for (const auto& field : LoopConfigFields::All()) {
    if (!ini.HasKey("GENERAL", field.key)) continue;
    ++keys;
    const auto at = text.find("\r\n" + std::string(field.key) + "=");
    ASSERT_NE(at, std::string::npos) << field.key;
    const auto comment = text.rfind("\r\n; ", at - 1);
    EXPECT_EQ(text.substr(comment + 4, at - comment - 4), field.what) << field.key;
  }
  EXPECT_GT(keys, 25) << text;

  // The command line reads it as the bridge would, without a word against it.
  Ran config = Inkbridge(dir, folder, "config");
  EXPECT_EQ(config.exitCode, 0) << config.out << config.err;
  EXPECT_EQ(config.err, "");
  EXPECT_NE(config.out.find(std::string("Installation family   ") + family.OptionName()),
            std::string::npos)
      << config.out;
  EXPECT_EQ(config.out.find("corrected"), std::string::npos) << config.out;
}

TEST_P(InitVerbTest, ASecondInitIsRefusedAndChangesNothing) {
  const InstallationFamily family(GetParam());
  TempFolder dir;
  const std::string folder = dir / "press";
  ASSERT_EQ(Inkbridge(dir, dir.path(),
                      std::string("init --family ") + family.OptionName() + " --folder press")
                .exitCode,
            0);
  const auto before = Snapshot(folder);
  // Any family's INI file marks an installation, whatever family the second init names.
  for (const char* other : {"man", "shinohara"}) {
    Ran again = Inkbridge(dir, folder, std::string("init --family ") + other);
    EXPECT_EQ(again.exitCode, 2) << again.out;
    EXPECT_NE(again.err.find(family.IniFileName()), std::string::npos) << again.err;
    EXPECT_EQ(again.out, "");
  }
  EXPECT_EQ(Snapshot(folder), before);
}

INSTANTIATE_TEST_SUITE_P(
    EachFamily, InitVerbTest,
    ::testing::Values(InstallationFamily::Kind::Man, InstallationFamily::Kind::KbaNetwork,
                      InstallationFamily::Kind::Komori, InstallationFamily::Kind::Shinohara),
    [](const auto& p) { return std::string(InstallationFamily(p.param).OptionName()); });

TEST(InitVerbRunTest, TheBridgeRunsInTheFolderInDemoMode) {
  // The default exchange folders lie beside the application folder (..\press1\xml\...) and two
  // levels up (..\..\ColvaneMove\Commands): a folder at srv/press1 keeps them all in dir.
  TempFolder dir;
  const std::string folder = dir / "srv/press1";
  ASSERT_EQ(Inkbridge(dir, dir.path(), "init --family man --folder " + folder).exitCode, 0);
  IniFile ini(folder + "/CVLoopMAN.ini");
  ASSERT_TRUE(ini.WriteString("GENERAL", "DemoMode", "1"));
  ASSERT_TRUE(ini.WriteString("GENERAL", "AvailableLogs", "1"));
  // Presets are off until the installation says otherwise.
  ASSERT_TRUE(ini.WriteString("GENERAL", "PresetActive", "1"));
  for (const char* exchange : {"xml/preset", "xml/keyin", "xml/keyout", "xmldensity/tmp"}) {
    ASSERT_TRUE(FileSystem::Current().CreateFolders(FileSystem::Join(folder, exchange)));
  }
  ASSERT_TRUE(FileSystem::Current().CreateFolders(dir / "ColvaneMove/Commands"));
  ASSERT_TRUE(FileSystem::Current().CreateFolders(dir / "srv/currentjob"));
  ASSERT_TRUE(FileSystem::Current().CreateFolders(dir / "suite/documents"));

  test::BridgeProcess bridge;
  ASSERT_TRUE(bridge.Start(folder, {"run"},
                           {"INKBRIDGE_DOCUMENTS=" + (dir / "suite/documents"),
                            "INKBRIDGE_APPDATA=" + (dir / "suite/appdata")}));
  ASSERT_TRUE(test::LogHasWithin(folder + "/Logs", "Start LOOP application:", 20));
  ASSERT_TRUE(test::Drop(folder + "/xml/preset/job.xml", test::SourceFile("demo/preset.xml")));
  const std::string status = dir / "ColvaneMove/Commands/statusCVLoopMAN.xml";
  EXPECT_TRUE(test::WaitSeconds([&] { return FileSystem::Current().Exists(status); }, 20));
  EXPECT_EQ(test::TransferResult(status), "OK");
  EXPECT_EQ(bridge.Stop(), 0);
}

}  // namespace
}  // namespace inkbridge
