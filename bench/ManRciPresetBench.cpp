// How long a 6-unit preset takes on the RCI console link, against a simulated console on a
// pseudo-terminal, next to the pauses the protocol itself demands of every unit; and the CPU time
// one write costs the writing thread (the loop thread in the bridge) and the whole process, with
// the activity log on (as in the bridge) and off.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ConsoleShell.h"
#include "app/LoopConfig.h"
#include "documents/InkKeyJob.h"
#include "i18n/LanguageTable.h"
#include "log/ActivityLog.h"
#include "platform/Clock.h"
#include "serial/LoopLinkDriver.h"
#include "sim/BackgroundSimulator.h"
#include "sim/ManRciConsole.h"

namespace inkbridge {
namespace {

constexpr int kUnits = 6;
constexpr int kKeys = 34;

// Announce pause, data block pause, and the pauses after closing and ending the unit.
int ProtocolPausesMs(const LoopLinkTimings& t) {
  return kUnits * (t.announcePauseMs + t.blockPauseMs + 2 * t.acknowledgePauseMs);
}

double ThreadCpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The whole process: the writer, the port's listener and the simulated console.
double ProcessCpuMs() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0;
  };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void SixUnitPreset(benchmark::State& state) {
  std::string folder = (std::filesystem::temp_directory_path() / "inkbridge-bench-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  ManRciConsole console(kKeys, Clock::System());
  BackgroundSimulator simulator(console);
  std::string reason;
  if (!simulator.StartOnTerminal(folder + "/dev/COM1", reason)) {
    state.SkipWithError(reason.c_str());
    return;
  }
  LoopConfig config;
  for (auto [key, value] : {std::pair{"PressType", 0},
                            {"COM1", 1},
                            {"Units", kUnits},
                            {"InkKeys", kKeys},
                            {"PresetActive", 1}}) {
    config.AssignInteger(key, value, ConfigSource::Ini);
  }
  // The log is written as in the bridge: every frame, flushed.
  ActivityLog log;
  ActivityLogSettings logSettings;
  logSettings.applicationFolder = folder;
  logSettings.enabled = state.range(0) != 0;
  log.Configure(logSettings);
  std::filesystem::create_directories(folder + "/Logs");
  ConsoleShell shell(nullptr);
  LanguageTable languages;
  const LoopLinkTimings timings;
  LoopLinkDriver link({.config = config,
                       .shell = shell,
                       .log = log,
                       .clock = Clock::System(),
                       .languages = languages,
                       .applicationFolder = folder,
                       .applicationTitle = "bench"},
                      timings);
  if (!link.Open(reason)) {
    state.SkipWithError(reason.c_str());
    return;
  }
  JobSettings settings;
  settings.units = kUnits;
  settings.keysPerUnit = kKeys;
  InkKeyJob job(JobVariant::ManLoopLink(), settings);
  for (int u = 0; u < kUnits; ++u) {
    std::vector<std::int32_t> keys(kKeys);
    for (int k = 0; k < kKeys; ++k) keys[static_cast<std::size_t>(k)] = (u * 31 + k * 7) % 251;
    job.SetUnitKeys(u, keys, 1);
    InkUnit& unit = job.units[static_cast<std::size_t>(u)];
    unit.transfer = 1;
    unit.keyStatus.fill(1);
  }
  job.frontUnitCount = 3;

  double threadCpu = 0;
  double processCpu = 0;
  for (auto _ : state) {
    const double threadBefore = ThreadCpuMs();
    const double processBefore = ProcessCpuMs();
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    if (link.WriteJob(job, JobKind::kPreset, error) != 0) {
      state.SkipWithError(error.c_str());
      break;
    }
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    threadCpu += ThreadCpuMs() - threadBefore;
    processCpu += ProcessCpuMs() - processBefore;
  }
  const double writes = static_cast<double>(state.iterations());
  state.counters["cpu_ms_writer"] = threadCpu / writes;
  state.counters["cpu_ms_process"] = processCpu / writes;
  const int pauses = ProtocolPausesMs(timings);
  state.counters["protocol_pauses_ms"] = pauses;
  link.Close();
  simulator.Stop();
  std::filesystem::remove_all(folder);
}
BENCHMARK(SixUnitPreset)
    ->ArgName("log")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
}  // namespace inkbridge

BENCHMARK_MAIN();
