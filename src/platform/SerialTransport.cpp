/*
 * Chooses the transport by name: "tcp:" names go to the network adapter, all others to a terminal.
 */
#include "platform/SerialTransport.h"

#include "platform/SerialDeviceName.h"

namespace inkbridge {

std::unique_ptr<SerialTransport> SerialTransport::ForName(std::string_view name, Clock& clock) {
  return SerialDeviceName::IsTcp(name) ? MakeNetworkTransport(clock) : MakeTerminalTransport(clock);
}

}  // namespace inkbridge
