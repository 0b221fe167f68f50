#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "app/Shell.h"
#include "log/ActivityLog.h"
#include "platform/Clock.h"

namespace inkbridge {

// The oven door of a web press, on the console's serial line: requests arrive as messages ending
// in a carriage return; a request is carried out when it comes while the door is in the opposite
// state, and a request in the same state only re-arms it.
//
//   close   01 C0 48 02 04 10 20 10 02 00 10 02 10 02 20 0D, 200 ms, then the confirmation
//   open    01 C0 48 02 04 10 20 10 02 00 10 20 10 02 2F 0D, 200 ms, then the confirmation
//   confirmation   01 C0 48 03 00 10 02 0B 0D
//
// "OvenDoorStatus" 1 has the bridge send the frames, 2 asks the operator through the shell
// instead (never waiting for an answer), 3 does both; 0 ignores the signal.
class OvenDoor {
 public:
  static constexpr int kOpen = 2;
  static constexpr int kClosed = 4;
  static constexpr int kCloseRequest = 1;
  static constexpr int kOpenRequest = 3;
  // A message longer than this is line noise, not a request: it is dropped.
  static constexpr std::size_t kLongestMessage = 64;

  using Sender = std::function<bool(std::span<const std::uint8_t>)>;

  OvenDoor(int ovenDoorStatus, int initialState, Sender send, Shell& shell, ActivityLog& log,
           Clock& clock);

  // Bytes of the oven-door signal as they arrive.
  void TakeBytes(std::span<const std::uint8_t> bytes);
  int state() const { return state_; }

  // The request a message carries: the first decimal number in it, 0 when there is none.
  static int RequestCode(std::string_view message);
  static std::array<std::uint8_t, 16> CloseFrame();
  static std::array<std::uint8_t, 16> OpenFrame();
  static std::array<std::uint8_t, 9> ConfirmFrame();

 private:
  void Evaluate(const std::string& message);
  // Moves the door; false when a frame did not go out (the state then stays).
  bool Carry(const char* text, std::span<const std::uint8_t> frame, int newState);

  int status_;
  int state_;
  Sender send_;
  Shell& shell_;
  ActivityLog& log_;
  Clock& clock_;
  std::string message_;
  bool overlong_ = false;
};

}  // namespace inkbridge
