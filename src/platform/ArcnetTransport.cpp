#include "platform/ArcnetTransport.h"

#include <cerrno>

#include "platform/UdpArcnetTransport.h"

namespace inkbridge {

std::unique_ptr<ArcnetTransport> ArcnetTransport::Open(const std::string& deviceName,
                                                       int& systemError) {
  std::string host;
  int basePort = 0;
  if (UdpArcnetTransport::ParseName(deviceName, host, basePort)) {
    systemError = 0;
    return std::make_unique<UdpArcnetTransport>(host, basePort);
  }
  // No adapter driver on this machine answers to other names.
  systemError = ENODEV;
  return nullptr;
}

}  // namespace inkbridge
