#pragma once

#include <memory>
#include <string_view>

#include "app/ConsoleProfile.h"
#include "app/ConsoleProtocol.h"
#include "app/DriverContext.h"
#include "app/SystemProfile.h"

namespace inkbridge {

// Which PressType values a row stands for. Where PressType splits a system in two, type 1 is its
// second console and any other value the first, as the job reader takes it.
enum class PressTypes {
  kAny,
  kFirst,   // any value but 1
  kSecond,  // 1
};

// The console driver of a family, built on the context; the link is not opened.
using LinkFactory = std::unique_ptr<ConsoleProtocol> (*)(const DriverContext& context);

// One console family: everything the bridge needs to know about a console beyond its own folder.
// The rows are in the bridge, the one place that knows every driver; the job loop is handed its
// profile and never looks a system up itself.
struct ConsoleFamily {
  std::string_view system;  // the PressSystem text, as the suite's settings spell it
  PressTypes pressTypes = PressTypes::kAny;
  std::string_view console;  // for the operator, e.g. "MAN LoopLink RCI console"
  JobVariant (*job)(int pqcType, int komoriType) = nullptr;
  SelectionVariant (*selection)() = nullptr;
  InactivePreset inactivePreset = InactivePreset::kColoursOnly;
  SystemProfile (*loop)() = nullptr;
  LinkFactory link = nullptr;

  // The configuration's comparison: the system without regard to case.
  bool Matches(std::string_view pressSystem, int pressType) const;
  // The document side of the family for the configured PQC and Komori types; a console whose job
  // variant names a protocol shows it after its name.
  ConsoleProfile Profile(int pqcType, int komoriType) const;
};

}  // namespace inkbridge
