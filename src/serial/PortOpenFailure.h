#pragma once

#include <initializer_list>
#include <string>

#include "app/Shell.h"
#include "log/ActivityLog.h"

namespace inkbridge {

// Tells the operator that a console port did not open, as the consoles on two lines do: a message
// and the window title say unable followed by the port number, the log gets the console's own
// lines and the port's reason. Returns the text shown.
std::string ReportPortOpenFailure(int portNumber, const char* unable,
                                  std::initializer_list<const char*> logLines,
                                  const std::string& portError, Shell& shell, ActivityLog& log,
                                  const std::string& applicationTitle);

}  // namespace inkbridge
