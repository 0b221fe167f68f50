#include "serial/LineRecovery.h"

namespace inkbridge {

namespace {

constexpr int kBlack = 0;
constexpr int kRed = 1;

}  // namespace

bool ReadyLine(bool portOpen, bool lineLost, const std::function<bool(std::string&)>& open,
               ActivityLog& log) {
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
