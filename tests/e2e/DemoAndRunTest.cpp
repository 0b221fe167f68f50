// The bridge as a program: the demo from start to end, and `inkbridge run` stopped by SIGTERM.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "ProgramRun.h"
#include "TempFolder.h"
#include "documents/XmlNode.h"
#include "log/LogDecoder.h"
#include "platform/FileSystem.h"

extern char** environ;

namespace inkbridge {
namespace {

using test::LogTexts;
using test::TempFolder;
using test::TransferResult;

using test::kProgram;

std::string Output(const std::string& command, int& exitCode) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = ::pclose(pipe);
  exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

bool WaitUntil(const std::function<bool()>& done, int seconds) {
  for (int i = 0; i < seconds * 20; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

bool AnyPartialFile(const std::string& folder) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".sil") || name.ends_with(".part")) return true;
  }
  return false;
}

TEST(DemoAndRunTest, DemoAnswersAScanAndWritesAPreset) {
  TempFolder dir;
  const std::string folder = dir / "demo";
  int exitCode = -1;
  std::string out = Output(kProgram + " demo --once --folder " + folder + " 2>/dev/null", exitCode);
  ASSERT_EQ(exitCode, 0) << out;
  EXPECT_NE(out.find("says \"OK\""), std::string::npos) << out;

  EXPECT_EQ(TransferResult(folder + "/exchange/commands/statusCVLoopMAN.xml"), "OK");
  EXPECT_TRUE(FileSystem::Exists(folder + "/exchange/density/Scan.xml"));
  EXPECT_FALSE(FileSystem::Exists(folder + "/exchange/density/tmp/Scan.xml"));
  EXPECT_TRUE(FileSystem::List(folder + "/exchange/preset", "*").empty());
  EXPECT_EQ(FileSystem::List(folder + "/Logs", "*_DemoPreset.xml").size(), 1u);
  EXPECT_EQ(FileSystem::ReadBytes(folder + "/Templates/CVL_PresetHistory.xml").value_or("a"),
            FileSystem::ReadBytes(
                FileSystem::Join(
                    folder,
                    "Logs/" + FileSystem::List(folder + "/Logs", "*_DemoPreset.xml").front().name))
                .value_or("b"));

  // The keys read from the demo press reach the suite in the ink-key layout.
  XmlNode keys;
  ASSERT_TRUE(
      keys.Load(FileSystem::ReadBytes(folder + "/exchange/keyin/InkKeys.xml").value_or("")));
  XmlNode* front = keys.FindDescendantWithAttribute("InkZoneProfile", "Side", "Front", 0);
  ASSERT_NE(front, nullptr);
  XmlNode* black = front->FindDescendantWithAttribute("InkZoneProfile", "Separation", "Black", 0);
  ASSERT_NE(black, nullptr);
  EXPECT_EQ(black->GetAttributeValue("ZoneSettingsX").rfind("0.000 0.000 0.12", 0), 0u)
      << black->GetAttributeValue("ZoneSettingsX");

  const std::vector<std::string> expected = {
      "Start LOOP application:",
      "Start LOOP Getting data from the console",
      "Stop LOOP Getting data from the console",
      "Start LOOP Writing preset file data to the console",
      "Stop LOOP Writing preset file data to the console",
      "Stop LOOP application:",
  };
  auto texts = LogTexts(folder + "/Logs");
  std::size_t at = 0;
  for (const auto& text : texts) {
    if (at < expected.size() && text.rfind(expected[at], 0) == 0) ++at;
  }
  EXPECT_EQ(at, expected.size()) << "log texts out of order or missing; got " << texts.size();
  EXPECT_FALSE(AnyPartialFile(folder));
}

TEST(DemoAndRunTest, RunStopsCleanlyOnSigterm) {
  TempFolder dir;
  const std::string folder = dir / "press";
  int exitCode = -1;
  Output(kProgram + " demo --once --folder " + folder + " >/dev/null 2>&1", exitCode);
  ASSERT_EQ(exitCode, 0);
  FileSystem::DeleteFile(folder + "/exchange/commands/statusCVLoopMAN.xml");
  auto starts = [&] {
    auto texts = LogTexts(folder + "/Logs");
    return std::count(texts.begin(), texts.end(), std::string("Start LOOP application:"));
  };
  const auto startsBefore = starts();

  // `inkbridge run` in the application folder, with the suite's folders of the demo.
  const std::string documents = "INKBRIDGE_DOCUMENTS=" + folder + "/suite/documents";
  const std::string appdata = "INKBRIDGE_APPDATA=" + folder + "/suite/appdata";
  std::vector<std::string> env = {documents, appdata};
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = kProgram;
  std::string verb = "run";
  char* argv[] = {program.data(), verb.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);

  // A preset arrives while it runs.
  const std::string status = folder + "/exchange/commands/statusCVLoopMAN.xml";
  // Requests from before the start are discarded at the start: wait for it.
  ASSERT_TRUE(WaitUntil([&] { return starts() > startsBefore; }, 20));
  auto preset = FileSystem::ReadBytes(folder + "/Templates/CVL_PresetHistory.xml");
  ASSERT_TRUE(preset.has_value());
  ASSERT_TRUE(FileSystem::WriteBytes(folder + "/exchange/preset/next.part", *preset));
  ASSERT_TRUE(FileSystem::ReplaceFile(folder + "/exchange/preset/next.part",
                                      folder + "/exchange/preset/next.xml"));
  EXPECT_TRUE(WaitUntil([&] { return FileSystem::Exists(status); }, 20));
  EXPECT_EQ(TransferResult(status), "OK");

  // A synchronise request is answered (from the keys just sent, so soon after) and deleted.
  const std::string synchronize = folder + "/exchange/commands/Synchronize.xml";
  ASSERT_TRUE(FileSystem::WriteBytes(synchronize + ".part", "my"));
  ASSERT_TRUE(FileSystem::ReplaceFile(synchronize + ".part", synchronize));
  EXPECT_TRUE(WaitUntil([&] { return !FileSystem::Exists(synchronize); }, 20));

  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  int waitStatus = 0;
  bool ended = WaitUntil([&] { return ::waitpid(pid, &waitStatus, WNOHANG) == pid; }, 20);
  if (!ended) ::kill(pid, SIGKILL), ::waitpid(pid, &waitStatus, 0);
  ASSERT_TRUE(ended) << "inkbridge run did not end on SIGTERM";
  ASSERT_TRUE(WIFEXITED(waitStatus));
  EXPECT_EQ(WEXITSTATUS(waitStatus), 0);
  auto texts = LogTexts(folder + "/Logs");
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back().rfind("Stop LOOP application:", 0), 0u) << texts.back();
  EXPECT_NE(
      std::find_if(texts.begin(), texts.end(),
                   [](const std::string& t) { return t.find("Fast Sync!") != std::string::npos; }),
      texts.end());
  EXPECT_FALSE(AnyPartialFile(folder));
}

}  // namespace
}  // namespace inkbridge
