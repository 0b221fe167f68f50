/*
 * Starts the touchscreen simulator on a UDP port the system picks, reads the port from its ready
 * line, and sends it two commands through a DatagramLink. Each command must come back as one line
 * giving the milliseconds since the command before it (zero for the first) followed by the command
 * text unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "ProgramRun.h"
#include "platform/DatagramLink.h"

namespace inkbridge {
namespace {

TEST(SimTouchscreenVerbTest, PrintsEachCommandWithTheTimeSinceTheOneBefore) {
  // With "--udp 0" the port is chosen at bind time, so the ready line is the only place to learn
  // it.
  test::Program receiver({"sim", "touchscreen", "--udp", "0"});
  ASSERT_TRUE(receiver.started());
  const std::string ready = receiver.ReadLine(10000);
  const std::string prefix = "ready udp:127.0.0.1:";
  ASSERT_EQ(ready.rfind(prefix, 0), 0u) << ready;

  DatagramLink link;
  std::string error;
  ASSERT_EQ(link.Connect("127.0.0.1", std::stoi(ready.substr(prefix.size())), error), 1) << error;
  ASSERT_EQ(link.Send("1024x768s", error), 1) << error;
  EXPECT_EQ(receiver.ReadLine(5000), "+0 ms 1024x768s");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(link.Send("CTRL&ALT&w&k", error), 1) << error;
  const std::string second = receiver.ReadLine(5000);
  const std::size_t ms = second.find(" ms ");
  ASSERT_NE(ms, std::string::npos) << second;
  // The elapsed figure lies between the leading '+' and " ms ", so it must be at least the 300 ms
  // slept between the two sends.
  EXPECT_GE(std::stoi(second.substr(1, ms - 1)), 300) << second;
  EXPECT_EQ(second.substr(ms + 4), "CTRL&ALT&w&k");
  EXPECT_EQ(receiver.End(), 0);
}

}  // namespace
}  // namespace inkbridge
