#pragma once

#include <functional>
#include <string>

#include "log/ActivityLog.h"

namespace inkbridge {

// Before an exchange on a console line: a line lost in the last exchange (a pulled USB adapter, a
// console that hung up) or a port that did not open is opened again with open, quietly, so the
// bridge is back as soon as the device is. True when the line is ready; what happened is logged.
bool ReadyLine(bool portOpen, bool lineLost, const std::function<bool(std::string&)>& open,
               ActivityLog& log);

}  // namespace inkbridge
