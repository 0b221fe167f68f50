#pragma once

#include <string>

#include "platform/SerialLine.h"

namespace inkbridge {

// The settings page's port check: does port n open? The answer comes in the texts of the serial
// library the check was first built on (see CommDrvErrorText).
class CommDrvPort {
 public:
  static constexpr const char* kInvalidPortNumber =
      "Invalid port number! Please use a com port number bigger than 0!";

  explicit CommDrvPort(std::string applicationFolder = std::string());

  // Opens port portNumber at 9600 baud, 8 data bits, no parity, 1 stop bit and closes it again,
  // so the check never keeps a console line from the bridge. False with the reason in error.
  bool CheckPort(int portNumber, std::string& error) const;

  // The library's result code for how an open ended.
  static int OpenResultCode(SerialStatus status);

 private:
  std::string applicationFolder_;
};

}  // namespace inkbridge
