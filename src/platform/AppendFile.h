#pragma once

#include <memory>
#include <string_view>

#include "platform/FileSystem.h"

namespace inkbridge {

// A file kept open between writes, each write appended at the end and handed to the system at
// once (there is no buffer in the program), so a crash loses at most the write in progress. Opened
// through the current file system.
// Not thread-safe: the owner serialises its calls.
class AppendFile {
 public:
  // Opens path for appending and creates it when missing; with truncate an existing file is
  // emptied first. Closes a file that was open before. False when the file cannot be opened.
  bool Open(std::string_view path, bool truncate);
  // Appends all of bytes. False when the system took less than all of them.
  bool Write(std::string_view bytes);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }

 private:
  std::unique_ptr<FileSystem::Appender> file_;
};

}  // namespace inkbridge
