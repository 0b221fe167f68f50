/*
 * Writes the keep-alive file through a temporary file, and throttles the rewrites by the steady
 * clock.
 */
#include "exchange/KeepAliveFile.h"

#include "documents/TextFile.h"
#include "platform/FileSystem.h"

namespace inkbridge {

int KeepAliveFile::Write(std::string_view commandsFolder) {
  return TextFile::WriteFileViaTemp(FileSystem::Join(commandsFolder, kName), " ");
}

bool KeepAliveFile::WriteIfDue(std::string_view commandsFolder, Clock& clock, const LogSink& log) {
  std::int64_t now = clock.SteadyMs();
  // An empty lastWriteMs_ means the write is due at once; a write at 1000 ms makes the next one
  // due at 4000.
  if (lastWriteMs_ && now - *lastWriteMs_ < kIntervalMs) return false;
  LogLine(log, 0, "KA");
  Write(commandsFolder);
  lastWriteMs_ = now;
  return true;
}

}  // namespace inkbridge
