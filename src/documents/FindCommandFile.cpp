#include "documents/FindCommandFile.h"

#include <string>

#include "platform/FileSystem.h"

namespace inkbridge {

namespace {

bool HasFile(std::string_view folder, const char* name) {
  return !folder.empty() && FileSystem::Current().IsFile(std::string(folder) + "/" + name);
}

}  // namespace

bool FindCommandFile(std::string_view scanFolder, std::string_view commandsFolder,
                     bool& isSynchronize) {
  isSynchronize = HasFile(commandsFolder, "Synchronize.xml");
  return isSynchronize || HasFile(scanFolder, "Scan.xml");
}

}  // namespace inkbridge
