// What the whole-program tests share: running the real inkbridge binary and reading what it left
// in its folders, as the suite would.
#pragma once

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
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ProgramRun.h"
#include "bridge/DemoFolder.h"
#include "documents/XmlNode.h"
#include "log/LogDecoder.h"
#include "platform/FileSystem.h"

extern char** environ;

namespace inkbridge::test {

// Runs a shell command and returns what it printed on stdout.
inline std::string Output(const std::string& command, int& exitCode) {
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

// What one run of the program left: its stdout, its stderr and its exit code.
struct CommandResult {
  std::string out;
  std::string err;
  int code = -1;
};

// Runs `inkbridge <arguments>` in folder (the arguments as the shell reads them), with the
// environment entries given (NAME=VALUE, each quoted for the shell) and stdin from /dev/null.
inline CommandResult RunInkbridge(const std::string& folder, const std::string& arguments,
                                  const std::vector<std::string>& environment = {}) {
  // Beside the folder, not in it: some runs must leave the folder as it was.
  const std::string errors = folder + "/../inkbridge-stderr.txt";
  std::string command = "cd '" + folder + "' && env ";
  for (const std::string& entry : environment) command += "'" + entry + "' ";
  command += "'" + kProgram + "' " + arguments + " </dev/null 2>'" + errors + "'";
  CommandResult result;
  result.out = Output(command, result.code);
  result.err = FileSystem::Current().ReadBytes(errors).value_or("");
  FileSystem::Current().DeleteFile(errors);
  return result;
}

inline bool WaitSeconds(const std::function<bool()>& done, int seconds) {
  for (int i = 0; i < seconds * 20; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

inline bool LogHas(const std::string& logs, const std::string& text) {
  const auto texts = LogTexts(logs);
  return std::any_of(texts.begin(), texts.end(),
                     [&](const std::string& t) { return t.find(text) != std::string::npos; });
}

inline bool LogHasWithin(const std::string& logs, const std::string& text, int seconds) {
  return WaitSeconds([&] { return LogHas(logs, text); }, seconds);
}

// A temporary file left behind means a write was cut short.
inline bool AnyPartialFile(const std::string& folder) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".sil") || name.ends_with(".part")) return true;
  }
  return false;
}

// Drops a file as the suite should: written under another name, then renamed into place.
inline bool Drop(const std::string& path, const std::string& text) {
  return FileSystem::Current().WriteBytes(path + ".part", text) &&
         FileSystem::Current().ReplaceFile(path + ".part", path);
}

// A file of this repository.
inline std::string SourceFile(const std::string& name) {
  return FileSystem::Current()
      .ReadBytes(std::string(INKBRIDGE_SOURCE_DIR) + "/" + name)
      .value_or("");
}

inline std::vector<std::string> Pieces(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string piece; in >> piece;) out.push_back(piece);
  return out;
}

// The "ZoneSettingsX" of a separation on one side of an ink-key document.
inline std::vector<std::string> ZoneValues(const std::string& document, const char* side,
                                           const char* separation) {
  XmlNode root;
  if (!root.Load(document)) return {};
  XmlNode* sideNode = root.FindDescendantWithAttribute("InkZoneProfile", "Side", side, 0);
  if (sideNode == nullptr) return {};
  XmlNode* unit =
      sideNode->FindDescendantWithAttribute("InkZoneProfile", "Separation", separation, 0);
  return unit == nullptr ? std::vector<std::string>{}
                         : Pieces(unit->GetAttributeValue("ZoneSettingsX"));
}

// The suite's folders inside a demo-style installation, for the program's environment.
inline std::vector<std::string> SuiteEnvironment(const DemoFolder& folder) {
  return {"INKBRIDGE_DOCUMENTS=" + folder.Documents(),
          "INKBRIDGE_APPDATA=" + folder.ApplicationData(),
          "INKBRIDGE_PROGRAMFILES=" + folder.Path("suite/programs"),
          "INKBRIDGE_COMMONAPPDATA=" + folder.Path("suite/common")};
}

// The program running in a folder, with extra environment entries; ended with SIGTERM by Stop
// and killed if a test leaves it running.
class BridgeProcess {
 public:
  BridgeProcess() = default;
  BridgeProcess(const BridgeProcess&) = delete;
  BridgeProcess& operator=(const BridgeProcess&) = delete;
  ~BridgeProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // errors: the file that gets what the program prints on stderr.
  bool Start(const std::string& folder, std::vector<std::string> arguments,
             const std::vector<std::string>& environment, const std::string& errors = "/dev/null") {
    std::vector<std::string> env = environment;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = kProgram;
    std::vector<char*> argv = {program.data()};
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int status =
        ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (status != 0) pid_ = -1;
    return status == 0;
  }

  bool Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      exitStatus_ = status;
      return false;
    }
    return true;
  }

  // SIGKILL at once, as a power cut or the task manager would end it.
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  // SIGTERM, then the exit code; -1 when it did not end within the time (it is killed then).
  int Stop(int seconds = 20) {
    if (pid_ <= 0) return WIFEXITED(exitStatus_) ? WEXITSTATUS(exitStatus_) : -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    const bool ended =
        WaitSeconds([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, seconds);
    if (!ended) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
    if (!ended || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

 private:
  pid_t pid_ = -1;
  int exitStatus_ = 0;
};

}  // namespace inkbridge::test
