/*
 * Brings a folder path into one compared form: "a/./b/" becomes "a/b", an empty path ".", and "/"
 * stays "/".
 */
#include "platform/FolderChangeNotifier.h"

#include <filesystem>

#include "platform/FileSystem.h"

namespace inkbridge {

std::string FolderChangeNotifier::NormalFolder(const std::string& folder) {
  std::string native = FileSystem::NativePath(folder);
  if (native.empty()) return ".";
  std::string normal = std::filesystem::path(native).lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

}  // namespace inkbridge
