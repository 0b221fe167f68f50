// The oven door: a request is carried out only when it comes while the door is in the other
// state; the operator is asked instead of the press when the configuration says so.
#include "serial/OvenDoor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DriverSetup.h"

namespace inkbridge {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A carriage return ends each message that the door parses.
Bytes Message(const std::string& text) {
  Bytes bytes(text.begin(), text.end());
  bytes.push_back(0x0D);
  return bytes;
}

// Copies the frame, so that the bench keeps it after the send callback returns.
Bytes Of(std::span<const std::uint8_t> frame) {
  return Bytes(frame.begin(), frame.end());
}

struct DoorBench {
  // A fixed start time; SleptMs reads the pauses that the door asks of this clock.
  FakeClock clock{1773583509000};
  ActivityLog log{clock};
  test::RecordingShell shell;
  std::vector<Bytes> sent;
  bool lineWorks = true;
  OvenDoor door;

  // The send callback records a frame only while lineWorks holds, and returns lineWorks so that
  // the door sees a failed send. door is declared last, so the members that the callback uses
  // already exist.
  explicit DoorBench(int status, int initial = OvenDoor::kOpen)
      : door(
            status, initial,
            [this](std::span<const std::uint8_t> frame) {
              if (lineWorks) sent.push_back(Of(frame));
              return lineWorks;
            },
            shell, log, clock) {}
};

// "1" asks to close and "3" or "OD3" to open; in each executed case a close or open frame is
// followed by a confirm frame.
TEST(OvenDoorTest, ARequestInTheSameStateOnlyArmsTheNextOne) {
  struct Case {
    std::string name;
    int initial;
    std::vector<std::string> requests;
    int finalState;
    std::vector<Bytes> sent;
  };
  const Bytes close = Of(OvenDoor::CloseFrame());
  const Bytes open = Of(OvenDoor::OpenFrame());
  const Bytes confirm = Of(OvenDoor::ConfirmFrame());
  const Case cases[] = {
      {"close from open", OvenDoor::kOpen, {"1"}, OvenDoor::kClosed, {close, confirm}},
      {"two closes from closed",
       OvenDoor::kClosed,
       {"1", "1"},
       OvenDoor::kClosed,
       {close, confirm}},
      {"open from closed", OvenDoor::kClosed, {"OD3"}, OvenDoor::kOpen, {open, confirm}},
      {"open from open only arms", OvenDoor::kOpen, {"3"}, OvenDoor::kClosed, {}},
      {"close, then open",
       OvenDoor::kOpen,
       {"1", "3"},
       OvenDoor::kOpen,
       {close, confirm, open, confirm}},
      {"no request", OvenDoor::kOpen, {"", "x", "7"}, OvenDoor::kOpen, {}},
  };
  for (const Case& c : cases) {
    DoorBench b(1, c.initial);
    for (const std::string& request : c.requests) b.door.TakeBytes(Message(request));
    EXPECT_EQ(b.door.state(), c.finalState) << c.name;
    EXPECT_EQ(b.sent, c.sent) << c.name;
    // Status 1 drives the press only; the operator gets no message.
    EXPECT_TRUE(b.shell.messages.empty()) << c.name;
  }
}

TEST(OvenDoorTest, AMessageArrivesInPiecesAndTheConfirmationFollowsAfterAPause) {
  DoorBench b(1);
  const Bytes whole = Message("1");
  // One byte without the carriage return is held, and nothing is sent until the rest comes.
  b.door.TakeBytes(std::span(whole).first(1));
  EXPECT_TRUE(b.sent.empty());
  b.door.TakeBytes(std::span(whole).subspan(1));
  ASSERT_EQ(b.sent.size(), 2u);
  // The 200 ms pause lies between the close frame and the confirm frame.
  EXPECT_EQ(b.clock.SleptMs(), 200);
}

TEST(OvenDoorTest, TheDialogSettingAsksTheOperatorAndBothSettingsDoBoth) {
  // Status 2 only asks the operator, with no frames; status 3 asks and also sends both frames; in
  // both, the state turns to closed.
  for (const int status : {2, 3}) {
    DoorBench b(status);
    b.door.TakeBytes(Message("1"));
    EXPECT_EQ(b.door.state(), OvenDoor::kClosed);
    ASSERT_EQ(b.shell.messages.size(), 1u);
    EXPECT_EQ(b.shell.messages[0].second, "close oven door");
    EXPECT_EQ(b.sent.size(), status == 3 ? 2u : 0u);
  }
  // Status 0 neither asks nor sends, and the door stays open.
  DoorBench none(0);
  none.door.TakeBytes(Message("1"));
  EXPECT_TRUE(none.sent.empty());
  EXPECT_EQ(none.door.state(), OvenDoor::kOpen);
}

TEST(OvenDoorTest, AFrameThatDidNotGoOutLeavesTheDoorAsItWas) {
  DoorBench b(1);
  b.lineWorks = false;
  b.door.TakeBytes(Message("1"));
  // The close frame could not be sent, so the state stays open.
  EXPECT_EQ(b.door.state(), OvenDoor::kOpen);
  // Line noise without an end is dropped, not collected for ever.
  b.lineWorks = true;
  // 500 bytes with no carriage return; the next message sends nothing, and the one after it sends
  // close and confirm.
  b.door.TakeBytes(Bytes(500, '1'));
  b.door.TakeBytes(Message("1"));
  EXPECT_TRUE(b.sent.empty());
  b.door.TakeBytes(Message("1"));
  EXPECT_EQ(b.sent.size(), 2u);
}

}  // namespace
}  // namespace inkbridge
