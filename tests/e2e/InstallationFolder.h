#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "TempFolder.h"
#include "platform/FileSystem.h"

namespace inkbridge::test {

// A bridge installation in a temporary folder, as the end-to-end tests run one: the program's
// folders and template, the suite's exchange folders below "exchange", and the suite's own
// documents and application-data folders below "suite".
class InstallationFolder {
 public:
  // The INI lines of the exchange folders, for an INI file in the folder.
  static constexpr const char* kExchangePaths =
      "PathPresetRCV=exchange\\preset\r\nPathLoopKeysRCV=exchange\\keyout\r\n"
      "PathLoopKeysSND=exchange\\keyin\r\nPathScanRCV=exchange\\density\\tmp\r\n"
      "PathScanSND=exchange\\density\r\nPathCommands=exchange\\commands\r\n"
      "PathCurrentJob=exchange\\currentjob\r\n";

  InstallationFolder() {
    const char* folders[] = {"Logs",
                             "Templates",
                             "exchange/preset",
                             "exchange/keyout",
                             "exchange/keyin",
                             "exchange/density/tmp",
                             "exchange/commands",
                             "exchange/currentjob",
                             "suite/documents",
                             "suite/appdata"};
    for (const char* f : folders) FileSystem::Current().CreateFolders(dir / f);
    FileSystem::Current().CopyFile(
        std::string(INKBRIDGE_SOURCE_DIR) + "/Templates/CVL_template.XML",
        dir / "Templates/CVL_template.XML");
  }

  bool Logged(const std::string& text) {
    for (const auto& line : LogTexts(dir / "Logs")) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  // The "KA" lines of the log so far: a web console's loop notes its keep-alive file with each,
  // so a count that grows shows the loop is alive.
  long KeepAliveNotes() {
    long n = 0;
    for (const auto& line : LogTexts(dir / "Logs")) {
      if (line.size() > 3 && line.compare(line.size() - 3, 3, " KA") == 0) ++n;
    }
    return n;
  }

  // Writes the MAN family's INI file (lines ending in CR LF, the exchange paths added), starts
  // `inkbridge run --family man` here and waits until its loop has started.
  void StartManBridge(std::optional<Program>& bridge, std::string ini) {
    ini = "[GENERAL]\r\n" + ini + kExchangePaths;
    ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / "CVLoopMAN.ini", ini));
    bridge.emplace(std::vector<std::string>{"run", "--family", "man"}, dir.path(),
                   std::vector<std::string>{"INKBRIDGE_DOCUMENTS=" + (dir / "suite/documents"),
                                            "INKBRIDGE_APPDATA=" + (dir / "suite/appdata")});
    ASSERT_TRUE(WaitUntil([&] { return Logged("Start LOOP application:"); }, 10000));
  }

  std::string ManStatusFile() { return dir / "exchange/commands/statusCVLoopMAN.xml"; }

  // A preset dropped for a MAN press that does not answer: it is answered "NOTOK" within
  // timeoutMs with the reason logged, and the bridge's loop goes on, noting its keep-alive file
  // again after the failure.
  void ExpectPresetNotOkAndLoopGoesOn(const Program& bridge, int timeoutMs,
                                      const std::string& reason) {
    Drop("exchange/preset/job.xml", DemoPreset());
    ASSERT_TRUE(
        WaitUntil([&] { return FileSystem::Current().Exists(ManStatusFile()); }, timeoutMs));
    EXPECT_EQ(TransferResult(ManStatusFile()), "NOTOK");
    EXPECT_TRUE(Logged(reason)) << reason;
    const long before = KeepAliveNotes();
    EXPECT_TRUE(WaitUntil([&] { return KeepAliveNotes() > before; }, 8000));
    EXPECT_TRUE(bridge.Alive());
  }

  // The demo's preset: four front and two back separations, ink sweeps 32 to 42.
  static std::string DemoPreset() {
    return FileSystem::Current()
        .ReadBytes(std::string(INKBRIDGE_SOURCE_DIR) + "/demo/preset.xml")
        .value_or("");
  }

  // Drops a file the way the suite does: written under another name, then renamed into place.
  void Drop(const std::string& relative, const std::string& text) {
    ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / (relative + ".part"), text));
    ASSERT_TRUE(FileSystem::Current().ReplaceFile(dir / (relative + ".part"), dir / relative));
  }

  TempFolder dir;
};

}  // namespace inkbridge::test
