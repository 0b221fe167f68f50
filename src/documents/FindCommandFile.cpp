/*
 * Looks for the synchronise request first, and for the scan request only when it is absent.
 */
#include "documents/FindCommandFile.h"

#include "platform/FixedFileName.h"

namespace inkbridge {

namespace {

bool HasFile(std::string_view folder, std::string_view name) {
  // An empty folder name is never searched.
  return !folder.empty() && !FindFixedFileName(folder, name).empty();
}

}  // namespace

bool FindCommandFile(std::string_view scanFolder, std::string_view commandsFolder,
                     bool& isSynchronize) {
  isSynchronize = HasFile(commandsFolder, "Synchronize.xml");
  return isSynchronize || HasFile(scanFolder, "Scan.xml");
}

}  // namespace inkbridge
