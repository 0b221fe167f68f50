#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Clock.h"

namespace inkbridge {

// A request file the suite drops into the commands folder: a JMF document whose element
// "nr:command" carries the request in one attribute.
class CommandFile {
 public:
  // Waits pauseMs (the suite may still be writing), reads the whole file and deletes it, so a
  // file is handled once whether it parses or not. Empty text when the file is missing or empty.
  // A file that another program still holds open for writing, or that is marked read-only, is
  // neither read nor deleted (the suite's own systems refuse both): it stays for the change that
  // announces it next, instead of being lost half written.
  static std::string Take(std::string_view path, std::int64_t pauseMs, Clock& clock);

  // The value of attributeName on the first element "nr:command" of text; nullopt when the text
  // does not parse or has no such element. A missing attribute gives empty text.
  static std::optional<std::string> CommandAttribute(std::string_view text,
                                                     std::string_view attributeName);
};

}  // namespace inkbridge
