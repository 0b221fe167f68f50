/*
 * Collects the oven-door line's bytes into a message until a carriage return, reads the first
 * decimal number in it as the request, and acts only when the request finds the door in the
 * opposite state; otherwise it just sets the state so that the next request is carried out.
 * Carrying out logs the move and, depending on the status bits, shows a shell message and/or sends
 * the move frame, pauses, then sends the confirmation. The new state is kept only when every frame
 * that had to go out did.
 */
#include "serial/OvenDoor.h"

#include "log/LogColour.h"

#include <cctype>

namespace inkbridge {

namespace {

constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::int64_t kConfirmPauseMs = 200;
constexpr int kAssist = 1;
constexpr int kDialog = 2;

}  // namespace

OvenDoor::OvenDoor(int ovenDoorStatus, int initialState, Sender send, Shell& shell,
                   ActivityLog& log, Clock& clock)
    : status_(ovenDoorStatus),
      state_(initialState),
      send_(std::move(send)),
      shell_(shell),
      log_(log),
      clock_(clock) {}

std::array<std::uint8_t, 16> OvenDoor::CloseFrame() {
  return {0x01, 0xC0, 0x48, 0x02, 0x04, 0x10, 0x20, 0x10,
          0x02, 0x00, 0x10, 0x02, 0x10, 0x02, 0x20, 0x0D};
}

std::array<std::uint8_t, 16> OvenDoor::OpenFrame() {
  return {0x01, 0xC0, 0x48, 0x02, 0x04, 0x10, 0x20, 0x10,
          0x02, 0x00, 0x10, 0x20, 0x10, 0x02, 0x2F, 0x0D};
}

std::array<std::uint8_t, 9> OvenDoor::ConfirmFrame() {
  return {0x01, 0xC0, 0x48, 0x03, 0x00, 0x10, 0x02, 0x0B, 0x0D};
}

int OvenDoor::RequestCode(std::string_view message) {
  std::size_t at = 0;
  while (at < message.size() && !std::isdigit(static_cast<unsigned char>(message[at]))) ++at;
  int code = 0;
  for (; at < message.size() && std::isdigit(static_cast<unsigned char>(message[at])); ++at) {
    code = code * 10 + (message[at] - '0');
    // A run of digits past 1000 counts as no request: "12345" reaches 1234 and returns 0.
    if (code > 1000) return 0;
  }
  return code;
}

void OvenDoor::TakeBytes(std::span<const std::uint8_t> bytes) {
  // With status 0 the bytes are not even buffered, so nothing half-read is left for later.
  if ((status_ & (kAssist | kDialog)) == 0) return;
  for (std::uint8_t byte : bytes) {
    if (byte != kCarriageReturn) {
      // Past the limit, bytes are dropped but the message is flagged, so the whole line is
      // discarded at its carriage return.
      if (message_.size() < kLongestMessage) {
        message_.push_back(static_cast<char>(byte));
      } else {
        overlong_ = true;
      }
      continue;
    }
    if (overlong_) {
      log_.LogText("OD message too long: dropped", kRed);
    } else {
      log_.LogText("OD received", kBlack);
      Evaluate(message_);
    }
    // Reset after every carriage return. An empty line still reaches Evaluate, gives code 0 and
    // only logs.
    message_.clear();
    overlong_ = false;
  }
}

void OvenDoor::Evaluate(const std::string& message) {
  const int code = RequestCode(message);
  log_.LogText("res " + std::to_string(code) + ", status OvenDoor " + std::to_string(state_),
               kBlack);
  if (code == kCloseRequest) {
    // A close request while the door is not open only records it as open; a second close request
    // then really closes it.
    if (state_ != kOpen) {
      state_ = kOpen;
      return;
    }
    const auto frame = CloseFrame();
    Carry("close oven door", frame, kClosed);
  } else if (code == kOpenRequest) {
    if (state_ != kClosed) {
      state_ = kClosed;
      return;
    }
    const auto frame = OpenFrame();
    Carry("open oven door", frame, kOpen);
  }
}

bool OvenDoor::Carry(const char* text, std::span<const std::uint8_t> frame, int newState) {
  log_.LogText(text, kBlack);
  // The dialog only informs the operator; the code goes on at once.
  if (status_ & kDialog) shell_.ShowMessage("Oven door", text);
  if (status_ & kAssist) {
    const auto confirm = ConfirmFrame();
    log_.LogFrame(frame, 2);
    const bool sent = send_(frame);
    // The pause and the confirmation follow only a frame that went out; a failed first send
    // short-circuits past the confirmation.
    if (sent) clock_.SleepMs(kConfirmPauseMs);
    if (!sent || !send_(confirm)) {
      log_.LogText(std::string(text) + ": the frame did not go out", kRed);
      return false;
    }
    log_.LogFrame(confirm, 2);
  }
  // With status 2 alone nothing is sent, yet the state still changes.
  state_ = newState;
  return true;
}

}  // namespace inkbridge
