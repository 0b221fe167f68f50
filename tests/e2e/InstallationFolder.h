#pragma once

#include <gtest/gtest.h>

#include <string>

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

  // Drops a file the way the suite does: written under another name, then renamed into place.
  void Drop(const std::string& relative, const std::string& text) {
    ASSERT_TRUE(FileSystem::Current().WriteBytes(dir / (relative + ".part"), text));
    ASSERT_TRUE(FileSystem::Current().ReplaceFile(dir / (relative + ".part"), dir / relative));
  }

  TempFolder dir;
};

}  // namespace inkbridge::test
