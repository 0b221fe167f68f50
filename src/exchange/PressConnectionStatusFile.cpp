/*
 * Takes the suite's synchronisation report, which is read and deleted in one step, and answers
 * whether its command attribute reports success.
 */
#include "exchange/PressConnectionStatusFile.h"

#include <optional>
#include <string>

#include "exchange/CommandFile.h"
#include "platform/CaselessCompare.h"
#include "platform/FixedFileName.h"

namespace inkbridge {

namespace {

// The same short pause every file taken from the suite gets.
constexpr std::int64_t kPauseMs = 50;

}  // namespace

bool PressConnectionStatusFile::IsSynchronised(std::string_view text) {
  std::optional<std::string> value = CommandFile::CommandAttribute(text, "Transfer");
  // A text that does not parse or lacks nr:command gives nullopt and so false; a missing attribute
  // gives empty text, which is also false.
  return value && CaselessCompare::Equal(*value, "synch_ok");
}

bool PressConnectionStatusFile::Take(std::string_view commandsFolder, Clock& clock,
                                     const LogSink& log) {
  std::string text = CommandFile::Take(FixedFilePath(commandsFolder, kName), kPauseMs, clock);
  if (text.empty()) {
    LogLine(log, 1, "cvp status emptyfile");
    return false;
  }
  return IsSynchronised(text);
}

}  // namespace inkbridge
