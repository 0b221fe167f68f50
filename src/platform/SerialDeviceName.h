#pragma once

#include <string>
#include <string_view>

namespace inkbridge {

// Serial device names as the consoles' configuration knows them, and where they lead here.
class SerialDeviceName {
 public:
  static constexpr std::string_view kTcpPrefix = "tcp:";

  // "COM9" for port 9; from port 10 on the device prefix goes first: "\\.\COM10".
  static std::string ForPort(int portNumber);
  // The port number of "COMn" or "\\.\COMn" (any case); 0 when the name is not of that form.
  static int PortNumber(std::string_view name);
  // True for "tcp:HOST:PORT".
  static bool IsTcp(std::string_view name);

  // The path to open for a name: a "COMn" name becomes <applicationFolder>/dev/COMn when that
  // exists (a link to any tty, a USB adapter or a pseudo-terminal), else /dev/COMn when that
  // exists, else /dev/ttyS<n-1>. Every other name (a path, a "tcp:" name) is taken as it is.
  static std::string Resolve(std::string_view name, std::string_view applicationFolder);
};

}  // namespace inkbridge
