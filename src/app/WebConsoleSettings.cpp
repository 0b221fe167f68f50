/*
 * Builds the operator's texts for web-console id lists in the settings that are too short. Each
 * one counts the entries NumberList finds in its list against the unit count, clamped to the job's
 * unit table. It returns an empty string when the list is long enough, and otherwise a text ending
 * in a numbered example.
 */
#include "app/WebConsoleSettings.h"

#include <algorithm>

#include "documents/InkKeyJob.h"
#include "documents/TextFile.h"

namespace inkbridge {

namespace WebConsoleSettings {

namespace {

// Clamped to 0..InkKeyJob::kUnitCount, so a negative or oversized Units setting never asks for
// more ids than a job holds; with zero units every list is long enough.
int Units(const LoopConfig& config) {
  return std::clamp(config.GetUnits(), 0, InkKeyJob::kUnitCount);
}

// "1,2,...,count" counting from first.
std::string Example(int first, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += (i ? "," : "") + std::to_string(first + i);
  return text;
}

}  // namespace

std::string UnitIdsProblem(const LoopConfig& config) {
  const int listed = static_cast<int>(NumberList(config.GetUnitIDs()).size());
  const int units = Units(config);
  // Ids beyond the unit count are accepted.
  if (listed >= units) return "";
  return "UnitIDs names " + std::to_string(listed) + " unit id" + (listed == 1 ? "" : "s") +
         " for " + std::to_string(units) + " units: it lists one console unit id per unit, e.g. " +
         "UnitIDs=" + Example(1, units);
}

std::string NodeIdsProblem(const LoopConfig& config) {
  const int listed = static_cast<int>(NumberList(config.GetUnitsNodeIDs()).size());
  const int units = Units(config);
  // A perfector count below the unit count puts a unit on the lower side, so both halves are
  // needed: 4 units with perfector 2 need 8 nodes, with perfector 4 only 4.
  const bool lowerSide = config.GetPerfector() < units;
  const int needed = lowerSide ? 2 * units : units;
  if (listed >= needed) return "";
  std::string text = "UnitsNodeIDs names " + std::to_string(listed) + " node" +
                     (listed == 1 ? "" : "s") + " for " + std::to_string(units) +
                     " units: it lists the upper node of units 1 to " + std::to_string(units);
  if (lowerSide) text += ", then their lower node";
  return text + ", e.g. UnitsNodeIDs=" + Example(1, units) +
         (lowerSide ? "," + Example(11, units) : "");
}

}  // namespace WebConsoleSettings

}  // namespace inkbridge
