/*
 * Holds one appender from the current file system; Open closes any earlier one first, and Write
 * fails while none is open.
 */
#include "platform/AppendFile.h"

namespace inkbridge {

bool AppendFile::Open(std::string_view path, bool truncate) {
  Close();
  file_ = FileSystem::Current().OpenForAppend(path, truncate);
  return file_ != nullptr;
}

bool AppendFile::Write(std::string_view bytes) {
  return file_ != nullptr && file_->Append(bytes);
}

void AppendFile::Close() {
  file_.reset();
}

}  // namespace inkbridge
