/*
 * Routes process work to Processes and keeps a map from child ids to the program string each was
 * started from, under mutex_. Launch adds entries. IsRunning, End and WaitForExit drop an entry
 * once the child is known to have ended or been collected, so an id stays in the map only while it
 * still belongs to this launcher's child. The map also decides whether End may treat a process as
 * one the caller started.
 */
#include "platform/ProcessLauncher.h"

#include <algorithm>
#include <climits>

#include "platform/Processes.h"

namespace inkbridge {

ProcessLauncher& ProcessLauncher::System() {
  static ProcessLauncher launcher;
  return launcher;
}

int ProcessLauncher::Launch(std::string_view program, const std::vector<std::string>& arguments,
                            std::string& reason) {
  // An empty working folder starts the child in the current folder.
  int pid = Processes::Launch(program, arguments, "", reason);
  if (pid > 0) {
    std::lock_guard lock(mutex_);
    // Only successful launches are recorded, keyed by pid, with the program as given (not
    // resolved).
    children_[pid] = std::string(program);
  }
  return pid;
}

bool ProcessLauncher::IsRunning(int pid) {
  if (pid <= 0) return false;
  // For a child, PollChild decides: Running gives true, Ended has already been collected and gives
  // false, and NotOurs falls through to the general check below.
  if (IsChild(pid)) {
    Processes::ChildState state = Processes::PollChild(pid);
    if (state == Processes::ChildState::Running) return true;
    Forget(pid);
    if (state == Processes::ChildState::Ended) return false;
  }
  return Processes::IsAlive(pid);
}

std::vector<int> ProcessLauncher::FindByName(std::string_view name) {
  return Processes::FindByName(name, Processes::Among::ThisUser);
}

bool ProcessLauncher::End(int pid, std::string_view executable, std::string& reason) {
  // Also collects a child that has already ended, so its id is no longer taken for ours.
  if (!IsRunning(pid)) {
    reason = "process " + std::to_string(pid) + " does not run";
    return false;
  }
  // ByCaller only when pid is an uncollected child started from exactly this program string; any
  // other spelling of the path counts as Elsewhere.
  Processes::Started started =
      StartedFrom(pid, executable) ? Processes::Started::ByCaller : Processes::Started::Elsewhere;
  if (!Processes::EndProcess(pid, executable, reason, started)) return false;
  // PollChild collects a child that ended, so its entry is dropped; one still running keeps its
  // entry.
  if (IsChild(pid) && Processes::PollChild(pid) != Processes::ChildState::Running) Forget(pid);
  return true;
}

bool ProcessLauncher::WaitForExit(int pid, std::int64_t timeoutMs, int* exitCode) {
  // The 64-bit timeout is clamped into int range: -5 becomes 0 and 5000000000 becomes INT_MAX.
  int capped = static_cast<int>(std::clamp<std::int64_t>(timeoutMs, 0, INT_MAX));
  if (!Processes::WaitForExit(pid, capped, exitCode)) return false;
  // Forgotten only when the wait succeeded; after a timeout the child stays recorded.
  Forget(pid);
  return true;
}

bool ProcessLauncher::IsChild(int pid) {
  std::lock_guard lock(mutex_);
  return children_.contains(pid);
}

bool ProcessLauncher::StartedFrom(int pid, std::string_view program) {
  std::lock_guard lock(mutex_);
  auto it = children_.find(pid);
  return it != children_.end() && it->second == program;
}

void ProcessLauncher::Forget(int pid) {
  std::lock_guard lock(mutex_);
  children_.erase(pid);
}

}  // namespace inkbridge
