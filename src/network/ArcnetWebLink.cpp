/*
 * Runs the System 95 web console's ARCNET link over an ArcnetTransport. Open checks the node,
 * inits the adapter, and logs its settings and net map. Send, Receive, ReceiveChecked and
 * TakeWaiting then move packets built by ArcnetLink::Packet and cut by Unwrap. A null transport_
 * is what makes each call report not open, and Unwrap's lastSource_ is what ReceiveChecked tests.
 */
#include "network/ArcnetWebLink.h"

#include <algorithm>
#include <cstdio>

#include "log/LogColour.h"
#include "network/ArcnetLink.h"
#include "network/NetMapRequests.h"

namespace inkbridge {

namespace {


// Shows an adapter status as the signed value the texts use, so 0xFFFFFFFF reads as -1.
std::string Signed(std::uint32_t code) {
  return std::to_string(static_cast<std::int32_t>(code));
}

// What a refused init means, when the adapter says.
const char* InitRefusal(std::uint32_t code) {
  // Only these three refusals have a meaning to log; any other code gives null and only its number
  // is logged.
  switch (code) {
    case arcnet_status::kNotValidSignal:
      return "not valid arcnet signal";
    case arcnet_status::kNoActivity:
      return "No Activity";
    case arcnet_status::kDuplicatedNode:
      return "duplicated ID";
    default:
      return nullptr;
  }
}

}  // namespace

ArcnetWebLink::ArcnetWebLink(ActivityLog& log, Clock& clock, ArcnetWebTimings timings)
    : log_(log), clock_(clock), timings_(timings) {}

ArcnetWebLink::~ArcnetWebLink() {
  Close();
}

// Function-local statics are made on the first call; log is declared first, so it is made before
// the link and destroyed after it.
ArcnetWebLink& ArcnetWebLink::Instance() {
  static ActivityLog log;
  static ArcnetWebLink link(log);
  return link;
}

void ArcnetWebLink::Log(const std::string& text, int colour) {
  log_.LogText(text, colour);
}

int ArcnetWebLink::Open(const std::string& deviceName, int ownNode, std::string& status) {
  // Any adapter already held is stopped first, so a failed reopen leaves the link closed.
  Close();
  if (deviceName.empty() || ownNode < 1 || ownNode > 255) {
    status = "Incorrect drive name or node id";
    return 0;
  }
  int systemError = 0;
  std::unique_ptr<ArcnetTransport> transport = ArcnetTransport::Open(deviceName, systemError);
  if (transport == nullptr) {
    status = "failed Create File. Invalid handle.";
    return 0;
  }
  return Open(std::move(transport), ownNode, status);
}

int ArcnetWebLink::Open(std::unique_ptr<ArcnetTransport> transport, int ownNode,
                        std::string& status) {
  Close();
  if (transport == nullptr || ownNode < 1 || ownNode > 255) {
    status = "Incorrect drive name or node id";
    return 0;
  }
  const std::uint32_t code = transport->Init(ownNode);
  // OK and pending both open the link. A forced init also goes on to open, with "init forced"
  // logged and the Errorcode text left in status. Any other code stops the adapter and returns 0.
  if (code != arcnet_status::kOk && code != arcnet_status::kPending) {
    status = "failed FARC init. Errorcode " + Signed(code);
    if (code == arcnet_status::kInitForced) {
      Log("init forced", kBlack);
    } else {
      Log("Errorcode " + Signed(code), kRed);
      if (const char* refusal = InitRefusal(code)) Log(refusal, kRed);
      Log("failed init. close handle", kRed);
      transport->Stop();
      return 0;
    }
  }
  transport_ = std::move(transport);
  ownNode_ = ownNode;
  std::vector<std::string> lines;
  // Both requests append their lines, and every line is logged in black whatever the adapter
  // answered.
  NetMapRequests::Settings(*transport_, lines);
  NetMapRequests::Get(*transport_, netMap_, lines);
  for (const std::string& line : lines) Log(line, kBlack);
  return 1;
}

void ArcnetWebLink::Close() {
  if (transport_ == nullptr) return;
  transport_->Stop();
  transport_.reset();
}

int ArcnetWebLink::Send(int destination, std::span<const std::uint8_t> payload,
                        std::string& error) {
  if (transport_ == nullptr) {
    error = "failed write overl Errorcode " + Signed(arcnet_status::kNotInitialised) + ".";
    return 0;
  }
  const std::vector<std::uint8_t> packet = ArcnetLink::Packet(ownNode_, destination, payload);
  std::uint32_t code = 0;
  switch (transport_->Write(packet, timings_.writeTimeoutMs, code)) {
    case ArcnetIo::kDone:
      return 1;
    case ArcnetIo::kFailed:
      // The unit is byte 1 of the payload, in decimal; a payload of one byte or none shows unit 0.
      error = "Send fails. Unit " + std::to_string(payload.size() > 1 ? payload[1] : 0) +
              ". Errorcode " + Signed(code) + ". write 0";
      return 0;
    case ArcnetIo::kTimedOut:
    case ArcnetIo::kWaitFailed:
      error = "failed write overl Errorcode " + Signed(code) + ".";
      return 0;
  }
  return 0;
}

int ArcnetWebLink::Receive(std::vector<std::uint8_t>& buffer, std::string& text, int expectedNode) {
  buffer.clear();
  if (transport_ == nullptr) {
    text = "failed overlResult Errorcode " + Signed(arcnet_status::kNotInitialised) + ".";
    return 0;
  }
  std::vector<std::uint8_t> packet;
  // A read the adapter fails at once is tried again up to immediateErrorRetries times, so the
  // default 3 allows four reads; a timeout or failed wait ends it at the first.
  for (int attempt = 0;; ++attempt) {
    std::uint32_t code = 0;
    const ArcnetIo result = transport_->Read(packet, timings_.receiveTimeoutMs, code);
    if (result == ArcnetIo::kDone) break;
    if (result == ArcnetIo::kFailed && attempt < timings_.immediateErrorRetries) continue;
    text = "failed overlResult Errorcode " + Signed(code) + ".";
    return 0;
  }
  // Only a packet longer than the 6-byte header sets text, e.g. "start PCK 3 1 __ 3" for source
  // byte 3 and destination byte 1; a shorter packet leaves text as it was.
  if (packet.size() > ArcnetTransport::kHeaderSize) {
    char line[64];
    std::snprintf(line, sizeof line, "start PCK %X %X __ %X", packet[0], packet[1], expectedNode);
    text = line;
  }
  return Unwrap(packet, buffer);
}

int ArcnetWebLink::Unwrap(const std::vector<std::uint8_t>& packet,
                          std::vector<std::uint8_t>& buffer) {
  // Byte 0 is the source; an empty packet records 0 and yields 0 bytes, and a 10-byte packet gives
  // a 4-byte payload.
  lastSource_ = packet.empty() ? 0 : packet[0];
  if (packet.size() <= ArcnetTransport::kHeaderSize) {
    buffer = packet;
  } else {
    buffer.assign(packet.begin() + ArcnetTransport::kHeaderSize, packet.end());
  }
  return static_cast<int>(buffer.size());
}

int ArcnetWebLink::TakeWaiting(std::vector<std::uint8_t>& buffer) {
  buffer.clear();
  if (transport_ == nullptr) return 0;
  std::vector<std::uint8_t> packet;
  std::uint32_t code = 0;
  // A zero wait only takes a packet already there; a timeout, a failed wait or an adapter failure
  // all return 0 with no text.
  if (transport_->Read(packet, 0, code) != ArcnetIo::kDone) return 0;
  return Unwrap(packet, buffer);
}

int ArcnetWebLink::ReceiveChecked(std::vector<std::uint8_t>& buffer, std::string& text,
                                  int expectedNode) {
  const int got = Receive(buffer, text, expectedNode);
  // A rejected packet also clears lastSource_, while buffer keeps what Receive put there; e.g. a
  // packet from node 9 returns 0.
  if (got == 0 || lastSource_ == 0 || lastSource_ > kHighestStation) {
    lastSource_ = 0;
    return 0;
  }
  return got;
}

std::uint32_t ArcnetWebLink::GetNetMap() {
  if (transport_ == nullptr) return arcnet_status::kNotInitialised;
  return transport_->GetNetMap(netMap_);
}

}  // namespace inkbridge
