#include "platform/TemporaryFolder.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

namespace inkbridge {

std::string TemporaryFolder::Make(std::string_view prefix, std::string& reason) {
  std::error_code error;
  const std::filesystem::path parent = std::filesystem::temp_directory_path(error);
  if (error) {
    reason = "no temporary folder: " + error.message();
    return {};
  }
  // mkdtemp makes the folder with mode 0700, so no other user reads the run's files.
  std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    reason = "cannot create a folder under " + parent.string();
    return {};
  }
  return pattern;
}

}  // namespace inkbridge
