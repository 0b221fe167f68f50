// The datagram link against a loopback listener: each text is one datagram, and every failure
// is a 0 result with the text the log shows.
#include "platform/DatagramLink.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/DatagramListener.h"

namespace inkbridge {
namespace {

constexpr std::int64_t kArrivalMs = 2000;

TEST(DatagramLinkTest, EachTextArrivesWholeAsOneDatagram) {
  DatagramListener device;
  std::string reason;
  ASSERT_TRUE(device.Bind(0, reason)) << reason;
  DatagramLink link;
  std::string error;
  ASSERT_EQ(link.Connect("127.0.0.1", device.port(), error), 1) << error;
  ASSERT_EQ(link.Send("U1 pressed", error), 1) << error;
  ASSERT_EQ(link.Send("CTRL&ALT&w&k", error), 1) << error;
  EXPECT_EQ(device.Receive(kArrivalMs), "U1 pressed");
  EXPECT_EQ(device.Receive(kArrivalMs), "CTRL&ALT&w&k");
  EXPECT_EQ(device.Receive(0), std::nullopt);
}

TEST(DatagramLinkTest, FailuresAreReportedAsText) {
  DatagramLink link;
  std::string error;
  EXPECT_EQ(link.Send("x", error), 0);
  EXPECT_EQ(error, "Failed write. Invalid socket.");

  // Text that is no address fails the connect with EINVAL, and the link stays unusable.
  EXPECT_EQ(link.Connect("touch-screen", 5000, error), 0);
  EXPECT_EQ(error, "Failed connect Soket 22");
  EXPECT_EQ(link.Send("x", error), 0);
  EXPECT_EQ(error, "Failed write. Invalid socket.");

  // A closed link refuses to send until it is connected again.
  DatagramListener device;
  std::string reason;
  ASSERT_TRUE(device.Bind(0, reason)) << reason;
  ASSERT_EQ(link.Connect("127.0.0.1", device.port(), error), 1) << error;
  link.Close();
  EXPECT_EQ(link.Send("x", error), 0);
  EXPECT_EQ(device.Receive(0), std::nullopt);
}

}  // namespace
}  // namespace inkbridge
