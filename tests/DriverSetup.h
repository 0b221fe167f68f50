#pragma once

#include <string>
#include <utility>
#include <vector>

#include "TempFolder.h"
#include "app/AppFolders.h"
#include "app/DriverContext.h"
#include "app/LoopConfig.h"
#include "app/Shell.h"
#include "i18n/LanguageTable.h"
#include "log/ActivityLog.h"
#include "log/LogDecoder.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"

namespace inkbridge::test {

// A shell that keeps what it was asked to show.
class RecordingShell final : public Shell {
 public:
  void SetTitle(const std::string& title) override { titles.push_back(title); }
  void ShowMessage(const std::string& caption, const std::string& text) override {
    messages.emplace_back(caption, text);
  }
  void ShowNotification(const std::string& text) override {
    notifications.push_back(text);
    notificationOpen = true;
  }
  void CloseNotification() override { notificationOpen = false; }
  void SetLoopRunning(bool) override {}

  std::vector<std::string> titles;
  std::vector<std::pair<std::string, std::string>> messages;
  std::vector<std::string> notifications;
  bool notificationOpen = false;
};

// An installation of the bridge in a temporary folder, as a console driver sees it: the
// application folder with the shipped template and demo keys, the application-data folder, and
// the exchange folders of the configuration (the output folders are left for the driver to make).
class DriverSetup {
 public:
  DriverSetup() {
    const std::string app = root / "app";
    FileSystem::Current().CreateFolders(app + "/Templates");
    FileSystem::Current().CreateFolders(app + "/Logs");
    FileSystem::Current().CreateFolders(app + "/demo");
    FileSystem::Current().CopyFile(
        std::string(INKBRIDGE_SOURCE_DIR) + "/Templates/CVL_template.XML",
        app + "/Templates/CVL_template.XML");
    FileSystem::Current().CopyFile(std::string(INKBRIDGE_SOURCE_DIR) + "/demo/inkkeys.xml",
                                   app + "/demo/inkkeys.xml");
    folders = {app, root / "appdata", "/NR/Test/"};
    for (const char* name : {"preset", "keysrcv", "scanrcv", "commands", "sync"}) {
      FileSystem::Current().CreateFolders(root / ("x/" + std::string(name)));
    }
    config.SetPathPresetRCV(root / "x/preset");
    config.SetPathLoopKeysRCV(root / "x/keysrcv");
    config.SetPathLoopKeysSND(root / "x/keyssnd");
    config.SetPathScanRCV(root / "x/scanrcv");
    config.SetPathCommands(root / "x/commands");
    config.SetPathSynchronize(root / "x/sync");
    config.SetPathCurrentJob(root / "x/currentjob");
    Set("PresetActive", 1);
  }

  void Set(const char* key, int value) { config.AssignInteger(key, value, ConfigSource::Ini); }

  // Writes a file below the temporary folder and gives its full path.
  std::string Put(const std::string& path, const std::string& text) const {
    const std::string full = root / path;
    FileSystem::Current().CreateFolders(FileSystem::Parent(full));
    FileSystem::Current().WriteBytes(full, text);
    return full;
  }

  // Every record of the activity log under the application folder, as plain text, a line each.
  std::string LoggedText() const {
    std::string all;
    const std::string folder = root / "app/Logs";
    for (const auto& file : FileSystem::Current().List(folder, "*logLOOP.html")) {
      auto bytes =
          FileSystem::Current().ReadBytes(FileSystem::Join(folder, file.name)).value_or("");
      for (const auto& record : LogDecoder::Decode(bytes, true).records) {
        all += LogDecoder::PlainText(record.html) + "\n";
      }
    }
    return all;
  }

  // What a driver of this installation is built with; it waits by driverClock.
  DriverContext Context(Clock& driverClock) {
    return {.config = config,
            .shell = shell,
            .log = log,
            .clock = driverClock,
            .languages = languages,
            .applicationFolder = folders.applicationFolder};
  }

  std::string CurrentKeysFile() const { return root / "x/currentjob/currentkeys.xml"; }
  std::string ReadBackFile() const { return root / "x/keyssnd/InkKeys.xml"; }

  TempFolder root;
  AppFolders folders;
  LoopConfig config;
  FakeClock clock{1773583509000};  // 2026-03-15 14:05:09 UTC
  ActivityLog log{clock};
  RecordingShell shell;
  LanguageTable languages;
};

}  // namespace inkbridge::test
