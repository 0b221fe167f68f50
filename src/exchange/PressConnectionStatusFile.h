#pragma once

#include <string_view>

#include "exchange/LogSink.h"
#include "platform/Clock.h"

namespace inkbridge {

// "statusCVPToPressConnection.xml": the suite's report on a synchronisation it was asked for.
class PressConnectionStatusFile {
 public:
  static constexpr std::string_view kName = "statusCVPToPressConnection.xml";

  // True when the attribute "Transfer" of "nr:command" is "synch_ok" (any case).
  static bool IsSynchronised(std::string_view text);

  // Takes the report from commandsFolder and tells whether the suite synchronised. An empty or
  // unreadable file logs "cvp status emptyfile". For "MAN LoopLink" a true result lets the MAN
  // Windows driver load the current keys as the synchronised state.
  static bool Take(std::string_view commandsFolder, Clock& clock, const LogSink& log);
};

}  // namespace inkbridge
