// From a job file's arrival in the preset folder to the first byte the console receives, with the
// whole bridge (the loop, its watchers, the RCI driver) running against a simulated MAN RCI console
// on a pseudo-terminal, beside the floor: the 300 ms a job must hold still before it is taken and
// the pauses the loop makes before it writes. Figures: bench/README.md.
//
//   ArrivalLatencyBench [JOBS]
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "bridge/DemoFolder.h"
#include "bridge/RunBridge.h"
#include "documents/StableFileWatch.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "sim/BackgroundSimulator.h"
#include "sim/ManRciConsole.h"

namespace inkbridge {
namespace {

constexpr int kKeys = 34;
// The pauses the loop itself makes between taking a stable job and its first console byte, 50 ms
// each: the activity log's new file (the old one archived, then the wait after it is dropped),
// the job's archive copy into Logs, and the reads of the job and of the current keys.
constexpr std::int64_t kLoopPausesMs = 5 * 50;

std::string ReadSourceFile(const char* relative) {
  std::ifstream in(std::string(INKBRIDGE_SOURCE_DIR) + "/" + relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The console as served, telling when it first heard a byte.
class FirstByteConsole : public SimulatedConsole {
 public:
  explicit FirstByteConsole(SimulatedConsole& inner) : inner_(inner) {}
  void Receive(std::span<const std::uint8_t> bytes) override {
    std::int64_t none = 0;
    if (!bytes.empty()) firstByteMs_.compare_exchange_strong(none, Clock::System().SteadyMs());
    inner_.Receive(bytes);
  }
  std::vector<std::uint8_t> TakeOutput() override { return inner_.TakeOutput(); }
  std::optional<std::int64_t> NextOutputMs() const override { return inner_.NextOutputMs(); }
  bool HungUp() const override { return inner_.HungUp(); }
  void LineBack() override { inner_.LineBack(); }
  void HearLine(int baudRate, int stopBits) override { inner_.HearLine(baudRate, stopBits); }

  void Reset() { firstByteMs_ = 0; }
  std::int64_t FirstByteMs() const { return firstByteMs_; }

 private:
  SimulatedConsole& inner_;
  std::atomic<std::int64_t> firstByteMs_{0};
};

bool WaitUntil(const std::function<bool()>& done, std::int64_t timeoutMs) {
  const std::int64_t end = Clock::System().SteadyMs() + timeoutMs;
  while (!done()) {
    if (Clock::System().SteadyMs() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Drops jobs one after another as the suite does (written beside, renamed into place) and times
// each from the rename, when the file is complete, to the console's first byte; each job is
// waited for until its status file is written. Returns the latencies in ms.
std::vector<std::int64_t> DropJobs(const DemoFolder& demo, FirstByteConsole& console,
                                   const std::string& job, int jobs) {
  std::vector<std::int64_t> latencies;
  FileSystem& files = FileSystem::Current();
  const std::string status = FileSystem::Join(demo.CommandsFolder(), "statusCVLoopMAN.xml");
  for (int i = 0; i < jobs; ++i) {
    files.DeleteFile(status);
    console.Reset();
    const std::string path = FileSystem::Join(demo.PresetFolder(), "Job" + std::to_string(i) + ".xml");
    if (!files.WriteBytes(path + ".part", job) || !files.ReplaceFile(path + ".part", path)) break;
    const std::int64_t completeMs = Clock::System().SteadyMs();
    if (!WaitUntil([&] { return console.FirstByteMs() != 0; }, 10000)) {
      std::fprintf(stderr, "job %d: no byte reached the console\n", i);
      break;
    }
    latencies.push_back(console.FirstByteMs() - completeMs);
    if (!WaitUntil([&] { return !files.Exists(path) && files.Exists(status); }, 30000)) {
      std::fprintf(stderr, "job %d was not finished in time\n", i);
      break;
    }
  }
  return latencies;
}

int Run(int jobs) {
  std::string folder =
      (std::filesystem::temp_directory_path() / "inkbridge-arrival-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) return 2;
  const std::string templateXml = ReadSourceFile("Templates/CVL_template.XML");
  const std::string keys = ReadSourceFile("demo/inkkeys.xml");
  const std::string preset = ReadSourceFile("demo/preset.xml");
  DemoFolder demo(folder, DemoPress::kSimulatedConsole);
  std::string reason;
  if (!demo.Create({templateXml, keys, preset}, reason)) {
    std::fprintf(stderr, "%s\n", reason.c_str());
    return 2;
  }
  ManRciConsole rci(kKeys, Clock::System());
  FirstByteConsole console(rci);
  BackgroundSimulator simulator(console);
  if (!simulator.StartOnTerminal(demo.ConsolePortLink(), reason)) {
    std::fprintf(stderr, "%s\n", reason.c_str());
    return 2;
  }

  LoopAppOptions app;
  app.applicationFolder = folder;
  app.family = "man";
  app.specialFolders = {demo.Documents(), demo.ApplicationData(), demo.Path("suite/programs"),
                        demo.Path("suite/common")};
  std::vector<std::int64_t> latencies;
  std::thread script;
  FrontEnd frontEnd;
  frontEnd.startRefused = FrontEnd::StartRefused::kEnd;
  frontEnd.started = [&](BridgeSession& session, MessageLoop& loop) {
    script = std::thread([&] {
      latencies = DropJobs(demo, console, preset, jobs);
      loop.PostTask([&session, &loop] {
        session.Close();
        loop.Quit();
      });
    });
  };
  const int code = RunBridge(app, frontEnd);
  if (script.joinable()) script.join();
  simulator.Stop();
  std::filesystem::remove_all(folder);
  if (code != 0 || latencies.empty()) return code != 0 ? code : 1;

  std::sort(latencies.begin(), latencies.end());
  const std::int64_t floorMs = StableFileWatch::kSettleMs + kLoopPausesMs;
  const std::int64_t median = latencies[latencies.size() / 2];
  std::printf("jobs: %zu\n", latencies.size());
  std::printf("complete file to first console byte: median %lld ms, min %lld ms, max %lld ms\n",
              static_cast<long long>(median), static_cast<long long>(latencies.front()),
              static_cast<long long>(latencies.back()));
  std::printf("floor: %lld ms held still + %lld ms of the loop's pauses = %lld ms\n",
              static_cast<long long>(StableFileWatch::kSettleMs),
              static_cast<long long>(kLoopPausesMs), static_cast<long long>(floorMs));
  std::printf("median minus the %lld ms hold: %lld ms; above the floor: %lld ms\n",
              static_cast<long long>(StableFileWatch::kSettleMs),
              static_cast<long long>(median - StableFileWatch::kSettleMs),
              static_cast<long long>(median - floorMs));
  return 0;
}

}  // namespace
}  // namespace inkbridge

int main(int argc, char** argv) {
  const int jobs = argc > 1 ? std::atoi(argv[1]) : 10;
  return inkbridge::Run(jobs > 0 ? jobs : 10);
}
