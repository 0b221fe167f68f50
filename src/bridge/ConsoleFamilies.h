#pragma once

#include <span>
#include <string>
#include <string_view>

#include "app/ConsoleFamily.h"
#include "app/SystemProfile.h"

namespace inkbridge {

// The table of console families: one row per system and PressType. Adding a console is its
// folder, its frames, its driver and one row here; the builder, the job loop, the inspect verb
// and the settings all read the table.
class ConsoleFamilies {
 public:
  static std::span<const ConsoleFamily> All();

  // The row of a configured system (compared without regard to case) and PressType; null for a
  // system no row names.
  static const ConsoleFamily* Find(std::string_view system, int pressType);

  // The job loop's profile of a configured system. The loop takes the system text as it is
  // written: a text that matches a row only without regard to case runs no job timer.
  static SystemProfile LoopProfileFor(std::string_view system, int pressType);

  // "MAN LoopLink, MAN LoopWeb, ...": every system the table knows, each once, for the operator.
  static std::string SystemList();
};

}  // namespace inkbridge
