/*
 * Maps each special folder to its override variable and to the matching field of a
 * SpecialFolderPaths value. An empty field falls back to this machine's folder, and AsOverrides
 * turns the filled fields into variable and value pairs for a program started later.
 */
#include "platform/SpecialFolders.h"

namespace inkbridge {

namespace {

// The order in which AsOverrides lists its pairs.
constexpr SpecialFolder kEveryFolder[] = {SpecialFolder::Documents, SpecialFolder::ApplicationData,
                                          SpecialFolder::ProgramFiles,
                                          SpecialFolder::CommonApplicationData};

// Picks the field for folder; a value outside the four cases also lands on commonApplicationData,
// since the switch only breaks for it and falls through to the final return.
const std::string& Entry(const SpecialFolderPaths& paths, SpecialFolder folder) {
  switch (folder) {
    case SpecialFolder::Documents:
      return paths.documents;
    case SpecialFolder::ApplicationData:
      return paths.applicationData;
    case SpecialFolder::ProgramFiles:
      return paths.programFiles;
    case SpecialFolder::CommonApplicationData:
      break;
  }
  return paths.commonApplicationData;
}

}  // namespace

const char* SpecialFolders::OverrideVariable(SpecialFolder folder) {
  switch (folder) {
    case SpecialFolder::Documents:
      return "INKBRIDGE_DOCUMENTS";
    case SpecialFolder::ApplicationData:
      return "INKBRIDGE_APPDATA";
    case SpecialFolder::ProgramFiles:
      return "INKBRIDGE_PROGRAMFILES";
    case SpecialFolder::CommonApplicationData:
      return "INKBRIDGE_COMMONAPPDATA";
  }
  return "";
}

std::string SpecialFolderPaths::Path(SpecialFolder folder) const {
  const std::string& given = Entry(*this, folder);
  // Example: with documents empty this gives SpecialFolders::Path(Documents), which may itself
  // come from INKBRIDGE_DOCUMENTS.
  return given.empty() ? SpecialFolders::Path(folder) : given;
}

std::vector<std::pair<std::string, std::string>> SpecialFolderPaths::AsOverrides() const {
  std::vector<std::pair<std::string, std::string>> overrides;
  for (SpecialFolder folder : kEveryFolder) {
    const std::string& given = Entry(*this, folder);
    if (!given.empty()) overrides.emplace_back(SpecialFolders::OverrideVariable(folder), given);
  }
  return overrides;
}

}  // namespace inkbridge
