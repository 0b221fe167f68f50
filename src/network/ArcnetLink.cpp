#include "network/ArcnetLink.h"

#include <algorithm>

#include "network/NetMapRequests.h"

namespace inkbridge {

namespace {

std::string Signed(std::uint32_t code) {
  return std::to_string(static_cast<std::int32_t>(code));
}

}  // namespace

ArcnetLink::ArcnetLink(Clock& clock, ArcnetTimings timings) : clock_(clock), timings_(timings) {}

ArcnetLink::~ArcnetLink() {
  Close();
}

std::vector<std::uint8_t> ArcnetLink::Packet(int source, int destination,
                                             std::span<const std::uint8_t> payload) {
  std::vector<std::uint8_t> packet(ArcnetTransport::kHeaderSize + payload.size(), 0);
  packet[0] = static_cast<std::uint8_t>(source);
  packet[1] = static_cast<std::uint8_t>(destination);
  std::copy(payload.begin(), payload.end(), packet.begin() + ArcnetTransport::kHeaderSize);
  return packet;
}

int ArcnetLink::Open(const std::string& deviceName, int ownNode, std::string& status) {
  Close();
  if (deviceName.empty() || ownNode < 1 || ownNode > 255) {
    status = "Incorrect drive name or node id";
    return 0;
  }
  int systemError = 0;
  std::unique_ptr<ArcnetTransport> transport = ArcnetTransport::Open(deviceName, systemError);
  if (transport == nullptr) {
    status = "Can't get a handle to Driver. Errorcode: " + std::to_string(systemError);
    return 0;
  }
  return Open(std::move(transport), ownNode, status);
}

int ArcnetLink::Open(std::unique_ptr<ArcnetTransport> transport, int ownNode, std::string& status) {
  Close();
  if (transport == nullptr || ownNode < 1 || ownNode > 255) {
    status = "Incorrect drive name or node id";
    return 0;
  }
  status += "create file#";
  const std::uint32_t code = transport->Init(ownNode);
  if (code != arcnet_status::kOk) {
    status += "IOControl F#";
    if (code == arcnet_status::kInitForced) {
      status += "forced#";
    } else if (code == arcnet_status::kPending) {
      status += "pending#";
    } else {
      status = "Controller-Init fails. Errorcode " + Signed(code);
      transport->Stop();
      return 0;
    }
  }
  status += "IOControl#";
  status += "Init succeed#";
  transport_ = std::move(transport);
  ownNode_ = ownNode;
  return 1;
}

void ArcnetLink::Close() {
  if (transport_ == nullptr) return;
  transport_->Stop();
  transport_.reset();
}

int ArcnetLink::Send(std::span<const std::uint8_t> payload, std::string& error) {
  if (transport_ == nullptr) {
    error = "Failed write. Invalid handle.";
    return 0;
  }
  if (payload.size() > kMaxPayload) {
    error = "Failed write. Packet too long.";
    return 0;
  }
  const std::vector<std::uint8_t> packet = Packet(ownNode_, destination_, payload);
  for (int attempt = 1; attempt <= kWriteAttempts; ++attempt) {
    std::uint32_t code = 0;
    switch (transport_->Write(packet, timings_.writeTimeoutMs, code)) {
      case ArcnetIo::kDone:
        return 1;
      case ArcnetIo::kTimedOut:
        error = "Write operation timed out.";
        break;
      case ArcnetIo::kWaitFailed:
        error = "Write operation wait failed.";
        return 0;
      case ArcnetIo::kFailed:
        error = "Send fails. Error code " + Signed(code) + ". Bytes written: 0";
        if (attempt < kWriteAttempts) clock_.SleepMs(timings_.retryPauseMs);
        break;
    }
  }
  return 0;
}

int ArcnetLink::Receive(std::vector<std::uint8_t>& buffer, std::string& error,
                        std::int64_t timeoutMs) {
  buffer.clear();
  if (transport_ == nullptr) {
    error = "Failed read. Invalid handle.";
    return 0;
  }
  std::vector<std::uint8_t> packet;
  std::uint32_t code = 0;
  switch (transport_->Read(packet, timeoutMs < 0 ? timings_.readTimeoutMs : timeoutMs, code)) {
    case ArcnetIo::kDone:
      break;
    case ArcnetIo::kTimedOut:
      error = kReadTimeout;
      return 0;
    case ArcnetIo::kWaitFailed:
      error = "Wait failed.";
      return 0;
    case ArcnetIo::kFailed:
      error = "ReadFile failed. Error code: " + Signed(code) + ".";
      return 0;
  }
  if (packet.size() <= ArcnetTransport::kHeaderSize) {
    buffer = packet;
    return static_cast<int>(packet.size());
  }
  lastSource_ = packet[0];
  buffer.assign(packet.begin() + ArcnetTransport::kHeaderSize, packet.end());
  return static_cast<int>(buffer.size());
}

bool ArcnetLink::NetMap(std::vector<std::string>& lines) {
  if (transport_ == nullptr) {
    lines.push_back("Get NetMap: No Inited yet performed");
    return false;
  }
  ArcnetNetMap map{};
  const bool ok =
      NetMapRequests::Settings(*transport_, lines) && NetMapRequests::Get(*transport_, map, lines);
  if (ok) lines.push_back(NetMapRequests::Nodes(map));
  return ok;
}

}  // namespace inkbridge
