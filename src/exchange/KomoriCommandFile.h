#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "exchange/LogSink.h"
#include "platform/Clock.h"

namespace inkbridge {

// What a Komori transfer request asks the job loop to do.
struct KomoriCommand {
  // 0 nothing, 1 upper side, 2 lower side, 3 both sides.
  int side = 0;
  // The update file to transfer: PathLoopKeysRCV + "\tmp\newInkKeys.xml". Empty when side is 0.
  std::string updateFile;
};

// "transfertoCVKomori.xml": the suite asks for the pending update to be sent to one or both sides
// of a Komori console. The request can only pick a side: nothing in it becomes a path or a command.
class KomoriCommandFile {
 public:
  static constexpr std::string_view kName = "transfertoCVKomori.xml";
  static constexpr std::int64_t kPauseMs = 200;

  // The side the attribute "CVKomori" of "nr:command" selects ("transfer_upper" 1,
  // "transfer_lower" 2, "transfer" 3, compared without regard to case); 0 for anything else.
  static int SideOf(std::string_view text);

  // Takes the request from commandsFolder (waiting 200 ms first) and tells what to transfer. An
  // empty or unreadable file logs "status emptyfile".
  static KomoriCommand Take(std::string_view commandsFolder, std::string_view loopKeysRcvFolder,
                            Clock& clock, const LogSink& log);
};

}  // namespace inkbridge
