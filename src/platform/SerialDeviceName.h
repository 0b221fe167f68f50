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

  // The path to open for a name: a "COMn" name becomes <applicationFolder>/dev/COMn when there is
  // an entry of that name (a link to any tty, a USB adapter or a pseudo-terminal), else /dev/COMn
  // when that exists, else /dev/ttyS<n-1>. A link in dev/ that leads nowhere (an adapter
  // unplugged) is still the port: opening it fails, where falling through to a system name would
  // send the console's frames to another device. Every other name (a path, a "tcp:" name) is
  // taken as it is.
  static std::string Resolve(std::string_view name, std::string_view applicationFolder);
  // What a name leads to, for people: the path Resolve gives, and for a link its target and
  // whether that is missing ("/srv/press/dev/COM1 -> /dev/ttyUSB9, which does not exist").
  static std::string Describe(std::string_view name, std::string_view applicationFolder);
};

}  // namespace inkbridge
