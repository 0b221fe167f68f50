#pragma once

#include <string>
#include <string_view>

namespace inkbridge {

// The measurement suite's per-user data folder below the documents and application-data folders:
// "/NR/" + its installation name + "/". The name is the "InstallationFolder=" line of the suite's
// "NRVersion.txt", "ColvanePerfect8" when the file or the line is missing.
class SuiteDataFolder {
 public:
  static constexpr const char* kDefaultName = "ColvanePerfect8";

  // Reads applicationData + "/NR/ColvaneMove/Colvane/NRVersion.txt".
  static SuiteDataFolder Locate(std::string_view applicationData);
  // The installation name in the text of NRVersion.txt; empty when it names none.
  static std::string InstallationName(std::string_view versionText);
  static std::string VersionFilePath(std::string_view applicationData);

  const std::string& name() const { return name_; }
  // "/NR/" + name + "/"
  std::string folder() const { return "/NR/" + name_ + "/"; }
  // True when NRVersion.txt gave the name.
  bool fromVersionFile() const { return fromVersionFile_; }

 private:
  std::string name_ = kDefaultName;
  bool fromVersionFile_ = false;
};

}  // namespace inkbridge
