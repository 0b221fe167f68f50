// What a logged frame costs: the hex of a 40-byte console frame made through the table, next to
// the same text made with snprintf per byte as the logger did before; and the whole frame logger
// (time stamp, scrambling, the write to the file) for one frame.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "log/ActivityLog.h"
#include "log/FrameHex.h"

namespace {

std::vector<std::uint8_t> Frame() {
  std::vector<std::uint8_t> frame(40);
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i * 37 + 5);
  return frame;
}

void BM_HexTable(benchmark::State& state) {
  const std::vector<std::uint8_t> frame = Frame();
  for (auto _ : state) {
    std::string hex;
    inkbridge::FrameHex::Append(hex, frame);
    benchmark::DoNotOptimize(hex.data());
  }
}

void BM_HexSnprintf(benchmark::State& state) {
  const std::vector<std::uint8_t> frame = Frame();
  for (auto _ : state) {
    std::string hex;
    hex.reserve(frame.size() * 3);
    for (std::uint8_t b : frame) {
      char digits[4];
      std::snprintf(digits, sizeof digits, " %02X", static_cast<unsigned>(b));
      hex += digits;
    }
    benchmark::DoNotOptimize(hex.data());
  }
}

void BM_LogFrame(benchmark::State& state) {
  namespace fs = std::filesystem;
  std::string folder = (fs::temp_directory_path() / "inkbridge-log-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  fs::create_directories(folder + "/Logs");
  {
    inkbridge::ActivityLog log;
    inkbridge::ActivityLogSettings settings;
    settings.applicationFolder = folder;
    settings.enabled = true;
    log.Configure(settings);
    const std::vector<std::uint8_t> frame = Frame();
    for (auto _ : state) log.LogFrame(frame, 2);
  }
  fs::remove_all(folder);
}

BENCHMARK(BM_HexTable);
BENCHMARK(BM_HexSnprintf);
BENCHMARK(BM_LogFrame);

}  // namespace

BENCHMARK_MAIN();
