/*
 * Checks handles that own a POSIX descriptor. AdoptDescriptor wraps a descriptor in an
 * OwnedOsHandle, which closes it when the handle is destroyed or reset. A move passes ownership on
 * without closing, and adopting -1 gives an empty handle.
 */
#include "platform/OsHandlePosix.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace inkbridge {
namespace {

// F_GETFD fails with EBADF only for a descriptor that is not open; any other result counts as
// open.
bool DescriptorOpen(int fd) {
  return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

TEST(OsHandlePosixTest, AnOwnedHandleClosesItsDescriptorOnceWhenItGoes) {
  int fds[2] = {-1, -1};
  ASSERT_EQ(::pipe(fds), 0);
  const int readEnd = fds[0];
  {
    OwnedOsHandle handle = AdoptDescriptor(readEnd);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(DescriptorOf(handle), readEnd);
    OwnedOsHandle moved = std::move(handle);
    EXPECT_EQ(DescriptorOf(handle), -1);
    EXPECT_TRUE(DescriptorOpen(readEnd)) << "a move hands it on, it does not close it";
  }
  // Leaving the scope destroys moved, and that closes the read end.
  EXPECT_FALSE(DescriptorOpen(readEnd));

  OwnedOsHandle writeEnd = AdoptDescriptor(fds[1]);
  writeEnd.reset();
  EXPECT_FALSE(DescriptorOpen(fds[1]));
}

TEST(OsHandlePosixTest, AFailedOpenOwnsNothing) {
  // open fails and returns -1, and adopting -1 yields a null handle whose descriptor reads as -1.
  const OwnedOsHandle none = AdoptDescriptor(::open("/no/such/file", O_RDONLY | O_CLOEXEC));
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(DescriptorOf(none), -1);
}

}  // namespace
}  // namespace inkbridge
