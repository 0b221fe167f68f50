#include "platform/FixedFileName.h"

#include "platform/FileSystem.h"

namespace inkbridge {

std::string FindFixedFileName(std::string_view folder, std::string_view name) {
  if (name.empty()) return {};
  FileSystem& fs = FileSystem::Current();
  // The usual spelling costs one look; the listing is only for the other ones.
  if (fs.IsFile(FileSystem::Join(folder, name))) return std::string(name);
  // A fixed name holds no wildcard, so as a pattern it matches that name in any case; the
  // listing comes sorted by name.
  for (const FolderEntry& entry : fs.List(folder, name)) {
    if (!entry.isDirectory) return entry.name;
  }
  return {};
}

std::string FixedFilePath(std::string_view folder, std::string_view name) {
  const std::string found = FindFixedFileName(folder, name);
  return FileSystem::Join(folder, found.empty() ? name : std::string_view(found));
}

}  // namespace inkbridge
