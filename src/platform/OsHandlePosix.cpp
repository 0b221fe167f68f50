/*
 * Wraps a POSIX descriptor in an OsHandle; the closer closes a non-negative descriptor and then
 * frees the wrapper.
 */
#include "platform/OsHandlePosix.h"

#include <unistd.h>

namespace inkbridge {

void OsHandleCloser::operator()(OsHandle* handle) const {
  if (handle == nullptr) return;
  if (handle->fd >= 0) ::close(handle->fd);
  delete handle;
}

OwnedOsHandle AdoptDescriptor(int fd) {
  return fd >= 0 ? OwnedOsHandle(new OsHandle{fd}) : OwnedOsHandle();
}

}  // namespace inkbridge
