/*
 * Three entry points share DeleteMatching, which lists folder by a pattern, skips directories and
 * counts only the files whose deletion succeeded.
 */
#include "documents/ClearFolder.h"

#include <string>

#include "platform/FileSystem.h"

namespace inkbridge {

namespace {

int DeleteMatching(std::string_view folder, const std::string& pattern,
                   const ClearFolderKeep& keep = {}, const ClearFolderDeleted& deleted = {}) {
  if (folder.empty()) return 0;
  int count = 0;
  for (const FolderEntry& entry : FileSystem::Current().List(folder, pattern)) {
    if (entry.isDirectory) continue;
    const std::string path = FileSystem::Join(folder, entry.name);
    // keep returns nothing, so it sees every matching file but cannot spare one from deletion.
    if (keep) keep(entry.name, path);
    // A failed deletion is neither counted nor passed to deleted.
    if (!FileSystem::Current().DeleteFile(path)) continue;
    ++count;
    if (deleted) deleted(path);
  }
  return count;
}

}  // namespace

int ClearFolder(std::string_view folder, bool xmlOnly) {
  return DeleteMatching(folder, xmlOnly ? "*.xml" : "*.*");
}

int ClearXmlFolderKeeping(std::string_view folder, const ClearFolderKeep& keep,
                          const ClearFolderDeleted& deleted) {
  return DeleteMatching(folder, "*.xml", keep, deleted);
}

int ClearFolderByExtension(std::string_view folder, std::string_view extension) {
  if (extension.empty()) return 0;
  // "xml" becomes the pattern "*.xml".
  return DeleteMatching(folder, "*." + std::string(extension));
}

}  // namespace inkbridge
