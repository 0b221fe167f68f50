#include "app/SuiteDataFolder.h"

#include "platform/FileSystem.h"

namespace inkbridge {

std::string SuiteDataFolder::VersionFilePath(std::string_view applicationData) {
  return std::string(applicationData) + "/NR/ColvaneMove/Colvane/NRVersion.txt";
}

std::string SuiteDataFolder::InstallationName(std::string_view versionText) {
  constexpr std::string_view kKey = "InstallationFolder=";
  auto at = versionText.find(kKey);
  if (at == std::string_view::npos) return std::string();
  std::string_view name = versionText.substr(at + kKey.size());
  name = name.substr(0, name.find('\n'));
  while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
  // A file written on Windows ends its lines with "\r\n"; neither the carriage return nor blanks
  // before it can be part of a folder name there.
  while (!name.empty() && (name.back() == '\r' || name.back() == ' ' || name.back() == '\t')) {
    name.remove_suffix(1);
  }
  return std::string(name);
}

SuiteDataFolder SuiteDataFolder::Locate(std::string_view applicationData) {
  SuiteDataFolder folder;
  auto text = FileSystem::Current().ReadBytes(VersionFilePath(applicationData));
  if (!text) return folder;
  std::string name = InstallationName(*text);
  // A name with a separator would lead out of the suite's folders.
  if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "." ||
      name == "..") {
    return folder;
  }
  folder.name_ = std::move(name);
  folder.fromVersionFile_ = true;
  return folder;
}

}  // namespace inkbridge
