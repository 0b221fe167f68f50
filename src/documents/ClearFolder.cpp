#include "documents/ClearFolder.h"

#include <string>

#include "platform/FileSystem.h"

namespace inkbridge {

namespace {

int DeleteMatching(std::string_view folderName, const std::string& pattern) {
  if (folderName.empty()) return 0;
  const std::string folder(folderName);
  int deleted = 0;
  for (const FolderEntry& entry : FileSystem::Current().List(folder, pattern)) {
    if (!entry.isDirectory && FileSystem::Current().DeleteFile(folder + "/" + entry.name))
      ++deleted;
  }
  return deleted;
}

}  // namespace

int ClearFolder(std::string_view folder, bool xmlOnly) {
  return DeleteMatching(folder, xmlOnly ? "*.xml" : "*.*");
}

int ClearFolderByExtension(std::string_view folder, std::string_view extension) {
  if (extension.empty()) return 0;
  return DeleteMatching(folder, "*." + std::string(extension));
}

}  // namespace inkbridge
