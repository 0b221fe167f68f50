#include "platform/WakeSignal.h"

#include <gtest/gtest.h>

#include <thread>

#include <unistd.h>

#include "platform/OsHandlePosix.h"

namespace inkbridge {
namespace {

using WaitResult = WakeSignal::WaitResult;

// A pipe whose read end is the device waited for.
struct Device {
  Device() {
    int fds[2] = {-1, -1};
    if (::pipe(fds) == 0) {
      readEnd = AdoptDescriptor(fds[0]);
      writeEnd = AdoptDescriptor(fds[1]);
    }
  }
  void Put() { ASSERT_EQ(::write(writeEnd->fd, "x", 1), 1); }
  OwnedOsHandle readEnd;
  OwnedOsHandle writeEnd;
};

TEST(WakeSignalTest, WhatEndsAWait) {
  WakeSignal wake;
  Device device;
  ASSERT_NE(device.readEnd, nullptr);

  EXPECT_EQ(wake.Wait(device.readEnd.get(), 0), WaitResult::TimedOut);
  EXPECT_EQ(wake.Wait(20), WaitResult::TimedOut);

  device.Put();
  EXPECT_EQ(wake.Wait(device.readEnd.get(), 1000), WaitResult::Ready);
  EXPECT_EQ(wake.Wait(0), WaitResult::TimedOut) << "without a device only the signal counts";

  // A set signal wins over a device that is ready, and is reported once.
  wake.Signal();
  EXPECT_EQ(wake.Wait(device.readEnd.get(), 1000), WaitResult::Woken);
  EXPECT_EQ(wake.Wait(device.readEnd.get(), 0), WaitResult::Ready);
  wake.Signal();
  EXPECT_EQ(wake.Wait(0), WaitResult::Woken);
  EXPECT_EQ(wake.Wait(0), WaitResult::TimedOut);
}

TEST(WakeSignalTest, ASignalFromAnotherThreadEndsAWaitWithoutLimit) {
  WakeSignal wake;
  Device device;
  ASSERT_NE(device.readEnd, nullptr);
  std::thread signaller([&] { wake.Signal(); });
  EXPECT_EQ(wake.Wait(device.readEnd.get(), -1), WaitResult::Woken);
  signaller.join();
}

// A wait on several devices says which ended it; one watched for its hang-up alone is passed over
// while it is readable, and another signal's handle watched among them ends the wait as a device.
TEST(WakeSignalTest, AWaitOnSeveralDevicesTellsWhichEndedIt) {
  WakeSignal wake;
  WakeSignal nudge;
  Device readable;
  Device hangsUp;
  ASSERT_NE(readable.readEnd, nullptr);
  ASSERT_NE(hangsUp.readEnd, nullptr);
  WakeSignal::Watched watched[3] = {
      {readable.readEnd.get()}, {hangsUp.readEnd.get(), false}, {nudge.Handle()}};

  EXPECT_EQ(wake.Wait(watched, 0), WaitResult::TimedOut);
  hangsUp.Put();
  EXPECT_EQ(wake.Wait(watched, 20), WaitResult::TimedOut) << "readable, but not watched for input";
  readable.Put();
  ASSERT_EQ(wake.Wait(watched, 1000), WaitResult::Ready);
  EXPECT_TRUE(watched[0].ready);
  EXPECT_FALSE(watched[1].ready);
  EXPECT_FALSE(watched[2].ready);

  watched[0].device = nullptr;
  hangsUp.writeEnd.reset();
  ASSERT_EQ(wake.Wait(watched, 1000), WaitResult::Ready);
  EXPECT_TRUE(watched[1].ready) << "the hang-up ends the wait";

  watched[1].device = nullptr;
  nudge.Signal();
  ASSERT_EQ(wake.Wait(watched, 1000), WaitResult::Ready);
  EXPECT_TRUE(watched[2].ready);
  EXPECT_TRUE(nudge.Take());
  EXPECT_FALSE(nudge.Take());
  EXPECT_EQ(wake.Wait(watched, 0), WaitResult::TimedOut) << "taken, the nudge is gone";

  wake.Signal();
  EXPECT_EQ(wake.Wait(watched, 1000), WaitResult::Woken);
}

}  // namespace
}  // namespace inkbridge
