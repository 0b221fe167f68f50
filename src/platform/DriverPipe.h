#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/OsHandle.h"
#include "platform/WakeSignal.h"

namespace inkbridge {

// The "Driver" pipe through which other programs send the bridge short texts to show: on Windows
// the named pipe "\\.\PIPE\Driver", here a FIFO named Driver in the runtime folder that only
// this user may open. A reader thread splits what arrives into messages at "#" and hands each to a
// callback.
class DriverPipe {
 public:
  using MessageHandler = std::function<void(const std::string& message)>;

  static constexpr const char* kName = "Driver";
  static constexpr const char* kInitFailed = "INIT FAILED";
  static constexpr char kDelimiter = '#';
  // A message never grows beyond the pipe's buffer; longer text is handed on in pieces.
  static constexpr std::size_t kBufferSize = 1024;

  // folder: where the pipe is made; empty means RuntimeFolder::Path().
  explicit DriverPipe(std::string folder = std::string());
  // Stops the reader and removes the pipe.
  ~DriverPipe();
  DriverPipe(const DriverPipe&) = delete;
  DriverPipe& operator=(const DriverPipe&) = delete;

  // Creates the pipe with mode 0600, or takes over a FIFO of ours left at the path, and starts
  // the reader, which calls onMessage on its own thread. Anything else at the path is refused.
  // On failure: false, reason is kInitFailed and detail (when given) says why.
  bool Start(MessageHandler onMessage, std::string& reason, std::string* detail = nullptr);
  // Ends the reader at once and removes the pipe; a message whose "#" has not arrived is dropped.
  void Stop();
  bool IsRunning() const;
  // The pipe's path once Start has chosen it.
  const std::string& Path() const;

  // Appends what arrived to pending and takes out every message ended by "#", without the line
  // breaks that shell tools add around it; empty messages are skipped. Text without "#" stays in
  // pending until it reaches kBufferSize.
  static std::vector<std::string> TakeMessages(std::string& pending, std::string_view arrived);

 private:
  bool Fail(const std::string& why, std::string& reason, std::string* detail);
  void ReaderMain();

  std::string folder_;
  std::string path_;
  OwnedOsHandle pipe_;
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
  MessageHandler onMessage_;
  WakeSignal wake_;
  std::atomic<bool> stopping_{false};
  std::thread reader_;
};

}  // namespace inkbridge
