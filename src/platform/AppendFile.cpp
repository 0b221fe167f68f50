#include "platform/AppendFile.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "platform/FileSystem.h"
#include "platform/OsHandlePosix.h"

namespace inkbridge {

AppendFile::~AppendFile() {
  Close();
}

bool AppendFile::Open(std::string_view path, bool truncate) {
  Close();
  int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
  if (truncate) flags |= O_TRUNC;
  file_ = AdoptDescriptor(::open(FileSystem::NativePath(path).c_str(), flags, 0666));
  return file_ != nullptr;
}

bool AppendFile::Write(std::string_view bytes) {
  if (!file_) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(file_->fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void AppendFile::Close() {
  file_.reset();
}

}  // namespace inkbridge
