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

}  // namespace
}  // namespace inkbridge
