/*
 * Reopens a console line only when it is closed or was lost, logging a failure in red and a
 * recovery in black.
 */
#include "serial/LineRecovery.h"

#include "log/LogColour.h"

namespace inkbridge {

bool ReadyLine(bool portOpen, bool lineLost, const std::function<bool(std::string&)>& open,
               ActivityLog& log) {
  // A line that is open and not lost needs nothing and logs nothing.
  if (portOpen && !lineLost) return true;
  std::string error;
  if (!open(error)) {
    log.LogText(error, kRed);
    return false;
  }
  log.LogText(
      lineLost ? "The line to the console was lost: opened again" : "The serial port is open now",
      kBlack);
  return true;
}

}  // namespace inkbridge
