#include "platform/DriverPipe.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileSystem.h"
#include "platform/OsHandlePosix.h"
#include "platform/RuntimeFolder.h"

namespace inkbridge {

DriverPipe::DriverPipe(std::string folder) : folder_(std::move(folder)) {}

DriverPipe::~DriverPipe() {
  Stop();
}

bool DriverPipe::IsRunning() const {
  return reader_.joinable();
}

const std::string& DriverPipe::Path() const {
  return path_;
}

bool DriverPipe::Fail(const std::string& why, std::string& reason, std::string* detail) {
  reason = kInitFailed;
  if (detail != nullptr) *detail = why;
  pipe_.reset();
  return false;
}

bool DriverPipe::Start(MessageHandler onMessage, std::string& reason, std::string* detail) {
  Stop();
  reason.clear();
  std::string folder = folder_;
  if (folder.empty()) {
    std::string why;
    folder = RuntimeFolder::Path(why);
    if (folder.empty()) return Fail(why, reason, detail);
  }
  path_ = FileSystem::NativePath(FileSystem::Join(folder, kName));

  if (::mkfifo(path_.c_str(), 0600) != 0 && errno != EEXIST) {
    return Fail("cannot create " + path_ + ": " + std::strerror(errno), reason, detail);
  }
  struct stat st {};
  // Whatever else sits at the path is left alone, not even opened.
  if (::lstat(path_.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) {
    return Fail(path_ + " is there and is not a pipe", reason, detail);
  }
  // Opened for reading and writing, so the pipe never reports an end when a writer closes and
  // the reader can wait for the next one. O_NOFOLLOW refuses a link put at the path.
  pipe_ = AdoptDescriptor(::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (!pipe_) return Fail("cannot open " + path_ + ": " + std::strerror(errno), reason, detail);
  if (::fstat(pipe_->fd, &st) != 0 || !S_ISFIFO(st.st_mode)) {
    return Fail(path_ + " is there and is not a pipe", reason, detail);
  }
  if (st.st_uid != ::geteuid()) return Fail(path_ + " belongs to another user", reason, detail);
  if ((st.st_mode & 07777) != 0600 && ::fchmod(pipe_->fd, 0600) != 0) {
    return Fail("cannot make " + path_ + " private: " + std::strerror(errno), reason, detail);
  }
  device_ = static_cast<std::uint64_t>(st.st_dev);
  inode_ = static_cast<std::uint64_t>(st.st_ino);

  onMessage_ = std::move(onMessage);
  stopping_ = false;
  try {
    reader_ = std::thread([this] { ReaderMain(); });
  } catch (const std::system_error& error) {
    return Fail(std::string("cannot start the pipe reader: ") + error.what(), reason, detail);
  }
  return true;
}

void DriverPipe::Stop() {
  if (!reader_.joinable()) return;
  stopping_ = true;
  wake_.Signal();
  reader_.join();
  pipe_.reset();
  // Removed only while it is still our pipe, so a writer meets no pipe rather than one nobody
  // reads, and nobody else's file is touched.
  struct stat st {};
  if (::lstat(path_.c_str(), &st) == 0 && S_ISFIFO(st.st_mode) &&
      static_cast<std::uint64_t>(st.st_dev) == device_ &&
      static_cast<std::uint64_t>(st.st_ino) == inode_) {
    ::unlink(path_.c_str());
  }
}

void DriverPipe::ReaderMain() {
  std::string pending;
  char buffer[kBufferSize];
  while (!stopping_) {
    WakeSignal::WaitResult result = wake_.Wait(pipe_.get(), -1);
    if (result == WakeSignal::WaitResult::Woken || result == WakeSignal::WaitResult::Failed) break;
    if (result != WakeSignal::WaitResult::Ready) continue;
    for (;;) {
      ssize_t n = ::read(pipe_->fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      for (const std::string& message :
           TakeMessages(pending, std::string_view(buffer, static_cast<std::size_t>(n)))) {
        if (stopping_) return;
        if (onMessage_) onMessage_(message);
      }
    }
  }
}

}  // namespace inkbridge
