#pragma once

// Running the inkbridge program in whole-program tests: start it with arguments, a working folder
// and extra environment, read its ready line, end it by process id, and read what it left.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "PseudoTerminal.h"
#include "documents/XmlNode.h"
#include "log/LogDecoder.h"
#include "platform/FileSystem.h"

extern char** environ;

namespace inkbridge::test {

inline const std::string kProgram = std::string(INKBRIDGE_BIN_DIR) + "/inkbridge";

// Reads one line from fd, waiting at most timeoutMs in all.
inline std::string ReadLine(int fd, int timeoutMs) {
  std::string line;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return line;
    char c = 0;
    if (::read(fd, &c, 1) != 1 || c == '\n') return line;
    line += c;
  }
}

// A started program; ends it on destruction if the test did not.
class Program {
 public:
  // args without the program itself; folder empty keeps the working folder.
  Program(const std::vector<std::string>& args, const std::string& folder = "",
          const std::vector<std::string>& environment = {}) {
    std::vector<std::string> argv = {kProgram};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp;
    for (auto& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);
    std::vector<std::string> env = environment;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (::posix_spawn(&pid_, kProgram.c_str(), &actions, nullptr, argp.data(), envp.data()) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    out_ = out[0];
  }
  ~Program() {
    End();
    if (out_ >= 0) ::close(out_);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool started() const { return pid_ > 0; }
  std::string ReadLine(int timeoutMs) { return test::ReadLine(out_, timeoutMs); }
  // Still running?
  bool Alive() const {
    if (pid_ <= 0) return false;
    siginfo_t info{};
    // Looks without reaping, so End still finds the process.
    return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
  }
  // SIGTERM, then SIGKILL when it does not end in 10 s; the exit code, or -1 when it had to be
  // killed or did not exit normally.
  int End() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    const bool ended = WaitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, 10000);
    if (!ended) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

// Every record of the activity log, the dated copies first, without timestamps.
inline std::vector<std::string> LogTexts(const std::string& logs) {
  std::vector<std::string> out;
  auto files = FileSystem::Current().List(logs, "*logLOOP.html");
  std::sort(files.begin(), files.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  for (const auto& f : files) {
    auto bytes = FileSystem::Current().ReadBytes(logs + "/" + f.name).value_or("");
    for (const auto& record : LogDecoder::Decode(bytes, true).records) {
      std::string line = LogDecoder::PlainText(record.html);
      auto start = line.find("Start LOOP");
      auto stop = line.find("Stop LOOP");
      auto at = std::min(start, stop);
      out.push_back(at == std::string::npos ? line : line.substr(at));
    }
  }
  return out;
}

// The "Transfer" value of a status file.
inline std::string TransferResult(const std::string& statusFile) {
  XmlNode root;
  if (!root.Load(FileSystem::Current().ReadBytes(statusFile).value_or(""))) return "<unreadable>";
  XmlNode* command = root.FindDescendant("nr:command");
  return command != nullptr ? command->GetAttributeValue("Transfer") : "<none>";
}

}  // namespace inkbridge::test
