#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "exchange/LogSink.h"
#include "platform/Clock.h"

namespace inkbridge {

// "KeepAlive.xml": a single blank the web-console loop rewrites every few seconds, so the suite can
// see that the bridge is alive.
class KeepAliveFile {
 public:
  static constexpr std::string_view kName = "KeepAlive.xml";
  static constexpr std::int64_t kIntervalMs = 3000;

  // Writes the file into commandsFolder; 1 when written.
  static int Write(std::string_view commandsFolder);

  // On a web-console tick: when the file was never written, or at least 3 seconds ago, logs "KA",
  // writes it and remembers the time (also when the write failed, so a full disk is not retried
  // on every tick). True when it was due.
  bool WriteIfDue(std::string_view commandsFolder, Clock& clock, const LogSink& log);

 private:
  std::optional<std::int64_t> lastWriteMs_;
};

}  // namespace inkbridge
