#pragma once

// For the POSIX files of platform/ alone: what an OsHandle is here.
#include "platform/OsHandle.h"

namespace inkbridge {

struct OsHandle {
  int fd = -1;
};

// Takes ownership of an open descriptor; null for a negative one.
OwnedOsHandle AdoptDescriptor(int fd);

// The descriptor of an owned handle; -1 when none is open.
inline int DescriptorOf(const OwnedOsHandle& handle) {
  return handle ? handle->fd : -1;
}

}  // namespace inkbridge
