/*
 * Finds the language files in the "Language" subfolder of the application folder, then reads them
 * to list languages or to pick one. Files gives the full paths of the "*.xml" entries that are not
 * directories, in the order the listing returns them. LanguageNames and Find read and parse each
 * file again on every call; nothing is cached.
 */
#include "i18n/LanguageFolder.h"

#include "platform/FileSystem.h"

namespace inkbridge {

std::string LanguageFolder::Path(std::string_view applicationFolder) {
  return FileSystem::Join(applicationFolder, "Language");
}

std::vector<std::string> LanguageFolder::Files(std::string_view applicationFolder) {
  std::string folder = Path(applicationFolder);
  std::vector<std::string> files;
  for (const auto& entry : FileSystem::Current().List(folder, "*.xml")) {
    if (!entry.isDirectory) files.push_back(FileSystem::Join(folder, entry.name));
  }
  return files;
}

std::vector<std::string> LanguageFolder::LanguageNames(std::string_view applicationFolder,
                                                       Clock& clock) {
  std::vector<std::string> names;
  for (const auto& path : Files(applicationFolder)) {
    auto file = LanguageFile::Read(path, clock);
    if (file != nullptr && !file->name().empty()) names.push_back(file->name());
  }
  return names;
}

std::unique_ptr<LanguageFile> LanguageFolder::Find(std::string_view applicationFolder,
                                                   std::string_view language, Clock& clock) {
  for (const auto& path : Files(applicationFolder)) {
    auto file = LanguageFile::Read(path, clock);
    // Stops at the first match, so later files are not read; when two files name the same
    // language, the earlier one wins.
    if (file != nullptr && file->Matches(language)) return file;
  }
  return nullptr;
}

}  // namespace inkbridge
