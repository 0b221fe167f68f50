#pragma once

#include <string>

#include "app/LoopConfig.h"

namespace inkbridge {

// The id lists the web consoles take from the settings. A list too short fails every transfer
// of the units it leaves out, so the consoles refuse to open with it and `inkbridge config` points
// at it; each text says what the list must hold, with an example.
namespace WebConsoleSettings {

// Empty when "UnitIDs" names a console unit id for every unit.
std::string UnitIdsProblem(const LoopConfig& config);
// System 95: empty when "UnitsNodeIDs" names the upper node of every unit and, when any unit is
// on the lower side (beyond the perfector units), then the lower node of every unit.
std::string NodeIdsProblem(const LoopConfig& config);

}  // namespace WebConsoleSettings

}  // namespace inkbridge
