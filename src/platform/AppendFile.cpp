#include "platform/AppendFile.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "platform/FileSystem.h"

namespace inkbridge {

AppendFile::~AppendFile() {
  Close();
}

bool AppendFile::Open(std::string_view path, bool truncate) {
  Close();
  int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
  if (truncate) flags |= O_TRUNC;
  fd_ = ::open(FileSystem::NativePath(path).c_str(), flags, 0666);
  return fd_ >= 0;
}

bool AppendFile::Write(std::string_view bytes) {
  if (fd_ < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void AppendFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace inkbridge
