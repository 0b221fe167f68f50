#pragma once

#include <functional>
#include <string>

namespace inkbridge {

// Where the exchange and device code reports what it did: a colour index as the activity log
// knows it (1 red, 2 blue, 3 green, 4 gray, else black) and one line of text. The caller wires the
// activity log in; an empty sink drops the lines.
using LogSink = std::function<void(int colour, const std::string& text)>;

inline void LogLine(const LogSink& log, int colour, const std::string& text) {
  if (log) log(colour, text);
}

}  // namespace inkbridge
