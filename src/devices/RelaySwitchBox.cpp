#include "devices/RelaySwitchBox.h"

#include <utility>
#include <vector>

#include "documents/TextFile.h"
#include "platform/FileSystem.h"

namespace inkbridge {

namespace {

constexpr std::string_view kSwitchboxFolder = "CVSwitchboxControl";
// The companion's second start argument; it takes the text as it is.
constexpr std::string_view kCompanionMode = "8";

// SuiteDataFolder comes from a text file of the suite: a ".." in it must not move the companion
// (a program we start) or its command folder anywhere else.
bool HasParentStep(std::string_view path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

std::string UnderSuiteFolder(std::string_view root, std::string_view suiteDataFolder,
                             std::string_view rest) {
  if (root.empty() || HasParentStep(suiteDataFolder)) return {};
  return FileSystem::Join(FileSystem::Join(root, suiteDataFolder), rest);
}

std::string ResultLine(int result) {
  return "pos res " + std::to_string(result);
}

}  // namespace

RelaySwitchBox::RelaySwitchBox(SwitchBoxSettings settings, ProcessLauncher& processes,
                               Clock& clock, LogSink log)
    : settings_(std::move(settings)), processes_(processes), clock_(clock), log_(std::move(log)) {}

std::string RelaySwitchBox::CompanionPath(std::string_view programFilesFolder,
                                          std::string_view suiteDataFolder) {
  return UnderSuiteFolder(programFilesFolder, suiteDataFolder,
                          std::string(kSwitchboxFolder) + "/" + std::string(kCompanionName));
}

std::string RelaySwitchBox::CommandFolder(std::string_view documentsFolder,
                                          std::string_view suiteDataFolder) {
  return UnderSuiteFolder(documentsFolder, suiteDataFolder, kSwitchboxFolder);
}

int RelaySwitchBox::RelayIndex(int relayNumber, int relayPort) {
  return relayNumber == 4 ? 4 - relayPort : relayPort - 1;
}

std::string RelaySwitchBox::PositionCommand(int relayNumber, int relayPort, int position) {
  bool up = position != 0;
  // The four-relay box is wired the other way round.
  if (relayNumber == 4) up = !up;
  return "setrelaypos," + std::to_string(RelayIndex(relayNumber, relayPort)) + "," +
         (up ? "1" : "0");
}

std::string RelaySwitchBox::ModeCommand(int relayNumber, int relayPort, int mode) {
  return "setrelaymode," + std::to_string(RelayIndex(relayNumber, relayPort)) + "," +
         (mode != 0 ? "e" : "s");
}

std::string RelaySwitchBox::CommandFileText(std::string_view command) {
  return "<cmd>" + std::string(command) + "</cmd>";
}

bool RelaySwitchBox::IsDottedIpv4(std::string_view text) {
  int parts = 0;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find('.', start);
    std::string_view part = text.substr(start, end == std::string_view::npos ? end : end - start);
    if (part.empty() || part.size() > 3) return false;
    int value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    if (value > 255) return false;
    ++parts;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts == 4;
}

bool RelaySwitchBox::InUse() const {
  return settings_.control && !settings_.demoMode;
}

int RelaySwitchBox::RelayPortOf(int port) const {
  return port == 2 ? settings_.relayPort2 : settings_.relayPort1;
}

bool RelaySwitchBox::CompanionRuns() {
  if (launchedPid_ > 0 && processes_.IsRunning(launchedPid_)) return true;
  return !processes_.FindByName(kCompanionName).empty();
}

bool RelaySwitchBox::EnsureCompanionRuns() {
  if (!InUse()) return false;
  if (CompanionRuns()) return true;
  if (companionUnavailable_) return false;
  // Whatever the reason, it holds for the rest of the exchange: said once, not tried again.
  companionUnavailable_ = true;
  if (settings_.companionPath.empty()) {
    LogLine(log_, 1, "Switch box program: no safe path to start it from");
    return false;
  }
  // The address becomes a program argument: anything but an address is refused, so that the
  // companion never gets an option or other text in its place.
  if (!IsDottedIpv4(settings_.ip)) {
    LogLine(log_, 1, "Switch box program not started: address " + settings_.ip + " is not valid");
    return false;
  }
  std::string reason;
  for (int attempt = 0; attempt < kLaunchAttempts; ++attempt) {
    if (attempt > 0) clock_.SleepMs(kLaunchPauseMs);
    int pid = processes_.Launch(settings_.companionPath,
                                {settings_.ip, std::string(kCompanionMode)}, reason);
    if (pid > 0) launchedPid_ = pid;
    if (CompanionRuns()) {
      companionUnavailable_ = false;
      return true;
    }
  }
  LogLine(log_, 1, "Switch box program not started: " + (reason.empty() ? settings_.companionPath : reason));
  return false;
}

int RelaySwitchBox::Send(std::string_view command) {
  if (!InUse()) return 1;
  bool running = EnsureCompanionRuns();
  int written = 0;
  if (!settings_.commandFolder.empty() &&
      FileSystem::Current().CreateFolders(settings_.commandFolder)) {
    written = TextFile::WriteFileViaTemp(
        FileSystem::Join(settings_.commandFolder, kCommandFileName), CommandFileText(command));
  }
  // The companion polls for the file; no answer comes back. Without a companion nobody reads it.
  if (running) clock_.SleepMs(kSendPauseMs);
  if (written != 1) {
    LogLine(log_, 1, "Switch box command not written: " + std::string(command));
    return 0;
  }
  return running ? 1 : 0;
}

int RelaySwitchBox::SetRelayPosition(int position, int port) {
  return Send(PositionCommand(settings_.relayNumber, RelayPortOf(port), position));
}

int RelaySwitchBox::SetRelayMode(int mode, int port) {
  return Send(ModeCommand(settings_.relayNumber, RelayPortOf(port), mode));
}

void RelaySwitchBox::Start() {
  if (!InUse()) return;
  companionStarted_ = EnsureCompanionRuns();
  EndExchange();
}

void RelaySwitchBox::Shutdown(bool secondPort) {
  if (!InUse()) return;
  SetRelayMode(0, 1);
  if (secondPort) SetRelayMode(0, 2);
  EndExchange();
  EndCompanion();
}

void RelaySwitchBox::EndExchange() {
  // The next exchange tries the companion again: it may have been installed meanwhile.
  companionUnavailable_ = false;
}

void RelaySwitchBox::EndCompanion() {
  std::vector<int> candidates;
  if (launchedPid_ > 0) candidates.push_back(launchedPid_);
  for (int pid : processes_.FindByName(kCompanionName)) {
    if (pid != launchedPid_) candidates.push_back(pid);
  }
  std::string reason;
  for (int pid : candidates) {
    // Only the first one that may be ended: the companion of this installation, never a program
    // of another user or another program of the same name.
    if (processes_.End(pid, settings_.companionPath, reason)) {
      if (pid == launchedPid_) launchedPid_ = -1;
      companionStarted_ = false;
      return;
    }
  }
  if (!reason.empty()) LogLine(log_, 1, "Switch box program not ended: " + reason);
}

int RelaySwitchBox::SwitchToConsole() {
  int first = SetRelayPosition(0, 1);
  int second = SetRelayPosition(0, 2);
  return first == 1 && second == 1 ? 1 : 0;
}

int RelaySwitchBox::SwitchToRest(bool secondPort) {
  int first = SetRelayPosition(1, 1);
  int second = secondPort ? SetRelayPosition(1, 2) : 1;
  EndExchange();
  return first == 1 && second == 1 ? 1 : 0;
}

int RelaySwitchBox::ConnectForSynchronisation() {
  if (!InUse()) return 1;
  LogLine(log_, 0, "pos on 3");
  int result = 0;
  for (int attempt = 0; attempt < kPositionAttempts; ++attempt) {
    if (attempt > 0) clock_.SleepMs(kPositionPauseMs);
    result = SetRelayPosition(0, 1);
    LogLine(log_, 0, ResultLine(result));
    // Another attempt cannot bring a companion that could not be started.
    if (result == 1 || companionUnavailable_) break;
  }
  return result;
}

int RelaySwitchBox::ReturnToRest(bool secondPort) {
  if (!InUse()) return 1;
  int result = 0;
  for (int attempt = 0; attempt < kPositionAttempts; ++attempt) {
    if (attempt > 0) clock_.SleepMs(kPositionPauseMs);
    LogLine(log_, 0, "pos off");
    result = SetRelayPosition(1, 1);
    LogLine(log_, 0, ResultLine(result));
    if (secondPort) LogLine(log_, 0, ResultLine(SetRelayPosition(1, 2)));
    if (result == 1 || companionUnavailable_) break;
  }
  EndExchange();
  return result;
}

}  // namespace inkbridge
