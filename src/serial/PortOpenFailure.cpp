/*
 * Builds the failure text from unable and the port number, shows it in a message and the window
 * title, then logs each console line and the port's error in red, skipping an empty error.
 */
#include "serial/PortOpenFailure.h"

#include "log/LogColour.h"

namespace inkbridge {

std::string ReportPortOpenFailure(int portNumber, const char* unable,
                                  std::initializer_list<const char*> logLines,
                                  const std::string& portError, Shell& shell, ActivityLog& log,
                                  const std::string& applicationTitle) {
  const std::string text = unable + std::to_string(portNumber);
  shell.ShowMessage("", text);
  shell.SetTitle(applicationTitle + "  " + text);
  for (const char* line : logLines) log.LogText(line, kRed);
  if (!portError.empty()) log.LogText(portError, kRed);
  return text;
}

}  // namespace inkbridge
