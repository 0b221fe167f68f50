// Parses and prints ink-key jobs of 8 units x 34 keys and 12 units x 100 keys with the bridge's XML
// model, and parses the same texts with pugixml and tinyxml2 for comparison. Figures:
// bench/README.md.
#include <benchmark/benchmark.h>
#include <tinyxml2.h>
#include <pugixml.hpp>

#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "documents/XmlNode.h"

namespace {

// A job file as the suite writes it: one InkZoneProfile partition per sheet side and separation,
// each with its zone fractions.
std::string MakeJob(int units, int keys) {
  static const char* const kSeparations[] = {"Black",  "Cyan",          "Magenta",
                                             "Yellow", "PANTONE 185 C", "Varnish"};
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  text +=
      "<JDF ID=\"n0001\" Type=\"ConventionalPrinting\" JobID=\"Bench\" Status=\"Ready\" "
      "Version=\"1.3\" xmlns=\"http://www.CIP4.org/JDFSchema_1_1\">\r\n";
  text += "\t<ResourcePool>\r\n";
  text +=
      "\t\t<InkZoneProfile Class=\"Parameter\" ID=\"r0001\" PartIDKeys=\"SheetName Side "
      "Separation\" Status=\"Available\" ZoneWidth=\"32.5\">\r\n";
  text += "\t\t\t<InkZoneProfile SheetName=\"S1\">\r\n";
  for (int side = 0; side < 2; ++side) {
    text +=
        std::string("\t\t\t\t<InkZoneProfile Side=\"") + (side == 0 ? "Front" : "Back") + "\">\r\n";
    for (int u = 0; u < units / 2; ++u) {
      text += "\t\t\t\t\t<InkZoneProfile Separation=\"";
      text += kSeparations[u % 6];
      text += "\" ZoneSettingsX=\"";
      for (int k = 0; k < keys; ++k) {
        char value[16];
        std::snprintf(value, sizeof value, "%s%.4f", k == 0 ? "" : " ",
                      static_cast<double>((u * 37 + k * 11) % 1000) / 1000.0);
        text += value;
      }
      text += "\"/>\r\n";
    }
    text += "\t\t\t\t</InkZoneProfile>\r\n";
  }
  text += "\t\t\t</InkZoneProfile>\r\n\t\t</InkZoneProfile>\r\n\t</ResourcePool>\r\n</JDF>\r\n";
  return text;
}

// The job of the benchmark's size: units x keys from its two arguments.
const std::string& Job(const benchmark::State& state) {
  static std::map<std::pair<std::int64_t, std::int64_t>, std::string> jobs;
  const auto size = std::pair(state.range(0), state.range(1));
  auto found = jobs.find(size);
  if (found == jobs.end()) {
    found = jobs.emplace(size, MakeJob(static_cast<int>(size.first), static_cast<int>(size.second)))
                .first;
  }
  return found->second;
}

void BM_InkbridgeParse(benchmark::State& state) {
  const std::string& text = Job(state);
  for (auto _ : state) {
    inkbridge::XmlNode root;
    auto end = root.Load(text);
    benchmark::DoNotOptimize(end);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_InkbridgePrint(benchmark::State& state) {
  inkbridge::XmlNode root;
  root.Load(Job(state));
  for (auto _ : state) {
    std::string printed = root.GetXml(&inkbridge::XmlWriteOptions::Default());
    benchmark::DoNotOptimize(printed.data());
  }
}

void BM_PugixmlParse(benchmark::State& state) {
  const std::string& text = Job(state);
  for (auto _ : state) {
    pugi::xml_document document;
    auto result = document.load_buffer(text.data(), text.size());
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_Tinyxml2Parse(benchmark::State& state) {
  const std::string& text = Job(state);
  for (auto _ : state) {
    tinyxml2::XMLDocument document;
    auto result = document.Parse(text.data(), text.size());
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Units and keys of the two job files, and the frame of a job without units: what a parse costs
// whatever the job holds.
void JobSizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"units", "keys"})->Args({0, 0})->Args({8, 34})->Args({12, 100});
}

BENCHMARK(BM_InkbridgeParse)->Apply(JobSizes);
BENCHMARK(BM_PugixmlParse)->Apply(JobSizes);
BENCHMARK(BM_Tinyxml2Parse)->Apply(JobSizes);
BENCHMARK(BM_InkbridgePrint)->Apply(JobSizes);

}  // namespace

BENCHMARK_MAIN();
