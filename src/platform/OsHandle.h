#pragma once

#include <memory>

namespace inkbridge {

// A file, device, socket or event that the OS keeps open for this program. Outside the OS files
// of platform/ it is opaque: a header holds it by pointer, and only OsHandlePosix.h (a file
// descriptor) or its Windows twin (a HANDLE or a SOCKET) says what is inside, so one header
// serves both systems.
struct OsHandle;

// Closes the handle and frees it.
struct OsHandleCloser {
  void operator()(OsHandle* handle) const;
};

// Owns an open handle; null when nothing is open.
using OwnedOsHandle = std::unique_ptr<OsHandle, OsHandleCloser>;

}  // namespace inkbridge
