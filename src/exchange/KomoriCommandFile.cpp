/*
 * Reads a Komori transfer request and turns it into a side number and, for a known side, a fixed
 * update-file path. Take consumes the file through CommandFile::Take, then SideOf looks the
 * command attribute up in a table.
 */
#include "exchange/KomoriCommandFile.h"

#include <array>
#include <optional>

#include "exchange/CommandFile.h"
#include "platform/CaselessCompare.h"
#include "platform/FileSystem.h"
#include "platform/FixedFileName.h"

namespace inkbridge {

namespace {

struct SideValue {
  std::string_view value;
  int side;
};

// Each entry matches only the whole attribute value, without regard to case: "TRANSFER_LOWER"
// gives 2, "transfer_low" gives 0.
constexpr std::array<SideValue, 3> kSides{{
    {"transfer_upper", 1},
    {"transfer_lower", 2},
    {"transfer", 3},
}};

}  // namespace

int KomoriCommandFile::SideOf(std::string_view text) {
  std::optional<std::string> value = CommandFile::CommandAttribute(text, "CVKomori");
  if (!value) return 0;
  for (const auto& entry : kSides) {
    if (CaselessCompare::Equal(*value, entry.value)) return entry.side;
  }
  return 0;
}

KomoriCommand KomoriCommandFile::Take(std::string_view commandsFolder,
                                      std::string_view loopKeysRcvFolder, Clock& clock,
                                      const LogSink& log) {
  std::string text = CommandFile::Take(FixedFilePath(commandsFolder, kName), kPauseMs, clock);
  KomoriCommand command;
  if (text.empty()) {
    LogLine(log, 1, "status emptyfile");
    return command;
  }
  // A request that does not parse or holds an unknown value leaves side 0, so updateFile stays
  // empty.
  command.side = SideOf(text);
  if (command.side != 0) {
    command.updateFile =
        FixedFilePath(FileSystem::Join(loopKeysRcvFolder, "tmp"), "newInkKeys.xml");
  }
  return command;
}

}  // namespace inkbridge
