/*
 * Wraps an ARCNET transport for the bridge: Open initialises the adapter at the bridge's own node,
 * Send and Receive move payloads framed behind a source and destination header, and Close stops
 * the transport. Every message the link reports comes from the variant's texts, with fields such
 * as {code} and {unit} filled in. The variant also sets the write attempts, read retries, logging
 * and the highest station accepted. Receive and TakeWaiting both strip the header through Unwrap,
 * which records the source so that ReceiveChecked can reject packets from node 0 or from beyond
 * the highest station.
 */
#include "network/ArcnetLink.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "log/LogColour.h"
#include "network/NetMapRequests.h"

namespace inkbridge {

namespace {

// The adapter's status codes are 32-bit values the log shows as signed numbers.
std::string Signed(std::uint32_t code) {
  // For example, 0xFFFFFFFF shows as -1.
  return std::to_string(static_cast<std::int32_t>(code));
}

std::string Hex(int value) {
  char text[16];
  // The output is upper-case hex without padding: 10 gives "A" and 254 gives "FE".
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
  return text;
}

// The text with each "{name}" replaced by its value.
std::string Filled(std::string_view text,
                   std::initializer_list<std::pair<std::string_view, std::string>> values) {
  std::string out(text);
  for (const auto& [name, value] : values) {
    const std::string field = "{" + std::string(name) + "}";
    // The search resumes after the inserted value, so a value that itself contains the field is
    // not expanded again. For example, "{code} and {code}" with code -5 gives "-5 and -5".
    for (std::size_t at = out.find(field); at != std::string::npos;
         at = out.find(field, at + value.size())) {
      out.replace(at, field.size(), value);
    }
  }
  return out;
}

std::string WithCode(std::string_view text, std::uint32_t code) {
  return Filled(text, {{"code", Signed(code)}});
}

// What a refused init means, when the adapter says.
const char* InitRefusal(std::uint32_t code) {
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

ArcnetLink::ArcnetLink(const ArcnetVariant& variant, ActivityLog& log, Clock& clock,
                       ArcnetTimings timings)
    : variant_(variant), log_(log), clock_(clock), timings_(timings) {}

ArcnetLink::~ArcnetLink() {
  Close();
}

// The header is kHeaderSize bytes, all zero except the source in byte 0 and the destination in
// byte 1; the payload follows it.
std::vector<std::uint8_t> ArcnetLink::Packet(int source, int destination,
                                             std::span<const std::uint8_t> payload) {
  std::vector<std::uint8_t> packet(ArcnetTransport::kHeaderSize + payload.size(), 0);
  packet[0] = static_cast<std::uint8_t>(source);
  packet[1] = static_cast<std::uint8_t>(destination);
  std::copy(payload.begin(), payload.end(), packet.begin() + ArcnetTransport::kHeaderSize);
  return packet;
}

// Returns 1 on success, or 0 with the reason in status; the node must be 1 to 255. When the device
// cannot be opened, the system error fills the {error} field of the variant's text.
int ArcnetLink::Open(const std::string& deviceName, int ownNode, std::string& status) {
  Close();
  if (deviceName.empty() || ownNode < 1 || ownNode > 255) {
    status = "Incorrect drive name or node id";
    return 0;
  }
  int systemError = 0;
  std::unique_ptr<ArcnetTransport> transport = ArcnetTransport::Open(deviceName, systemError);
  if (transport == nullptr) {
    status = Filled(variant_.noDevice, {{"error", std::to_string(systemError)}});
    return 0;
  }
  return Open(std::move(transport), ownNode, status);
}

int ArcnetLink::Open(std::unique_ptr<ArcnetTransport> transport, int ownNode, std::string& status) {
  // Closing first drops any earlier transport, even when this open then fails.
  Close();
  if (transport == nullptr || ownNode < 1 || ownNode > 255) {
    status = "Incorrect drive name or node id";
    return 0;
  }
  const std::uint32_t code = transport->Init(ownNode);
  // The three usable results append their text to status. A refusal replaces status, logs the code
  // and stops the transport, which is then destroyed when the function returns.
  switch (code) {
    case arcnet_status::kOk:
      status += variant_.initDone;
      break;
    case arcnet_status::kPending:
      status += variant_.initPending;
      break;
    case arcnet_status::kInitForced:
      // The adapter took the node over from an earlier session: usable, and worth a note.
      status += WithCode(variant_.initForced, code);
      if (variant_.logsInit) log_.LogText("init forced", kBlack);
      break;
    default:
      status = WithCode(variant_.initRefused, code);
      LogRefusedInit(code);
      transport->Stop();
      return 0;
  }
  transport_ = std::move(transport);
  ownNode_ = ownNode;
  // The results of these two requests are not checked; only the lines they produce go to the log.
  if (variant_.readsNetMapAtOpen) {
    std::vector<std::string> lines;
    NetMapRequests::Settings(*transport_, lines);
    NetMapRequests::Get(*transport_, netMap_, lines);
    for (const std::string& line : lines) log_.LogText(line, kBlack);
  }
  return 1;
}

void ArcnetLink::LogRefusedInit(std::uint32_t code) {
  if (!variant_.logsInit) return;
  log_.LogText("Errorcode " + Signed(code), kRed);
  if (const char* refusal = InitRefusal(code)) log_.LogText(refusal, kRed);
  log_.LogText("failed init. close handle", kRed);
}

void ArcnetLink::Close() {
  if (transport_ == nullptr) return;
  transport_->Stop();
  transport_.reset();
}

int ArcnetLink::Send(int destination, std::span<const std::uint8_t> payload, std::string& error) {
  if (transport_ == nullptr) {
    error = WithCode(variant_.writeNotOpen, arcnet_status::kNotInitialised);
    return 0;
  }
  if (payload.size() > kMaxPayload) {
    error = "Failed write. Packet too long.";
    return 0;
  }
  // A negative destination is sent as 0. The unit in the refusal text is payload byte 1, or 0 when
  // the payload has one byte or none.
  const std::vector<std::uint8_t> packet = Packet(ownNode_, std::max(destination, 0), payload);
  const std::string unit = std::to_string(payload.size() > 1 ? payload[1] : 0);
  // A timeout or a refusal is tried again, up to writeAttempts tries in all. Only a refusal that
  // is not the last try is followed by a pause of retryPauseMs, and a wait failure ends at once.
  // After the last try, error holds that try's text.
  for (int attempt = 1; attempt <= variant_.writeAttempts; ++attempt) {
    std::uint32_t code = 0;
    switch (transport_->Write(packet, timings_.writeTimeoutMs, code)) {
      case ArcnetIo::kDone:
        return 1;
      case ArcnetIo::kTimedOut:
        error = WithCode(variant_.writeTimedOut, code);
        break;
      case ArcnetIo::kWaitFailed:
        error = WithCode(variant_.writeWaitFailed, code);
        return 0;
      case ArcnetIo::kFailed:
        error = Filled(variant_.writeRefused, {{"unit", unit}, {"code", Signed(code)}});
        if (attempt < variant_.writeAttempts) clock_.SleepMs(timings_.retryPauseMs);
        break;
    }
  }
  return 0;
}

int ArcnetLink::Receive(std::vector<std::uint8_t>& buffer, std::string& text, int expectedNode) {
  buffer.clear();
  if (transport_ == nullptr) {
    text = WithCode(variant_.readNotOpen, arcnet_status::kNotInitialised);
    return 0;
  }
  std::vector<std::uint8_t> packet;
  for (int attempt = 0;; ++attempt) {
    std::uint32_t code = 0;
    const ArcnetIo result = transport_->Read(packet, timings_.readTimeoutMs, code);
    if (result == ArcnetIo::kDone) break;
    // Only a failed read is retried, readRetries times after the first read; for example,
    // readRetries 2 allows three reads. A timeout or a wait failure returns 0 at once.
    if (result == ArcnetIo::kFailed && attempt < variant_.readRetries) continue;
    switch (result) {
      case ArcnetIo::kTimedOut:
        text = WithCode(variant_.readTimedOut, code);
        break;
      case ArcnetIo::kWaitFailed:
        text = WithCode(variant_.readWaitFailed, code);
        break;
      default:
        text = WithCode(variant_.readFailed, code);
        break;
    }
    return 0;
  }
  // The arrival text is set only for a packet that carries a payload, and only when the variant
  // has such a text; otherwise text keeps whatever the caller passed in.
  if (packet.size() > ArcnetTransport::kHeaderSize && !variant_.packetArrived.empty()) {
    text = Filled(variant_.packetArrived, {{"source", Hex(packet[0])},
                                           {"destination", Hex(packet[1])},
                                           {"expected", Hex(expectedNode)}});
  }
  return Unwrap(packet, buffer);
}

int ArcnetLink::ReceiveChecked(std::vector<std::uint8_t>& buffer, std::string& text,
                               int expectedNode) {
  const int got = Receive(buffer, text, expectedNode);
  // A source of 0 or above highestStation counts as nothing received, and lastSource_ is reset to
  // 0.
  if (got == 0 || lastSource_ == 0 || lastSource_ > variant_.highestStation) {
    lastSource_ = 0;
    return 0;
  }
  return got;
}

int ArcnetLink::TakeWaiting(std::vector<std::uint8_t>& buffer, std::string& error) {
  buffer.clear();
  if (transport_ == nullptr) return 0;
  std::vector<std::uint8_t> packet;
  std::uint32_t code = 0;
  // A zero timeout only takes a packet that is already waiting. A timeout here just means none is
  // waiting, and it leaves error alone.
  switch (transport_->Read(packet, 0, code)) {
    case ArcnetIo::kDone:
      return Unwrap(packet, buffer);
    case ArcnetIo::kTimedOut:
      return 0;
    case ArcnetIo::kWaitFailed:
      error = WithCode(variant_.readWaitFailed, code);
      return 0;
    case ArcnetIo::kFailed:
      error = WithCode(variant_.readFailed, code);
      return 0;
  }
  return 0;
}

int ArcnetLink::Unwrap(const std::vector<std::uint8_t>& packet, std::vector<std::uint8_t>& buffer) {
  lastSource_ = packet.empty() ? 0 : packet[0];
  // A packet no longer than the header is handed over whole, header bytes included. An empty
  // packet gives 0 bytes and source 0.
  if (packet.size() <= ArcnetTransport::kHeaderSize) {
    buffer = packet;
  } else {
    buffer.assign(packet.begin() + ArcnetTransport::kHeaderSize, packet.end());
  }
  return static_cast<int>(buffer.size());
}

bool ArcnetLink::NetMap(std::vector<std::string>& lines) {
  if (transport_ == nullptr) {
    lines.push_back("Get NetMap: No Inited yet performed");
    return false;
  }
  // Get runs only when Settings succeeded, and the node list line is added only when both did.
  const bool ok = NetMapRequests::Settings(*transport_, lines) &&
                  NetMapRequests::Get(*transport_, netMap_, lines);
  if (ok) lines.push_back(NetMapRequests::Nodes(netMap_));
  return ok;
}

std::uint32_t ArcnetLink::GetNetMap() {
  // The adapter's status is returned as it is, or kNotInitialised when no transport is open.
  if (transport_ == nullptr) return arcnet_status::kNotInitialised;
  return transport_->GetNetMap(netMap_);
}

}  // namespace inkbridge
