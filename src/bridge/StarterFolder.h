#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/InstallationFamily.h"

namespace inkbridge {

// A new application folder for one press: the family's INI file with every key its console uses
// at its default (each with a comment line saying what it is), the template and the language
// files copied from the shipped data, Logs/ and dev/ with a note on linking the serial ports.
class StarterFolder {
 public:
  StarterFolder(std::string folder, InstallationFamily family)
      : folder_(std::move(folder)), family_(family) {}

  // Where the shipped data lies for a program in programFolder: <prefix>/share/inkbridge beside
  // <prefix>/bin. The build tree has the same layout, so a program run from it finds the data of
  // its source tree.
  static std::string SharedDataFolder(std::string_view programFolder);

  // Why nothing may be made in the folder (it already holds an installation's INI file, or a
  // file stands in its place); empty when it may.
  std::string Refusal() const;

  // Makes the folder from the data in dataFolder. Checks first that the data is complete, so a
  // false return (with a reason) before anything was written leaves the folder as it was.
  bool Create(std::string_view dataFolder, std::string& reason) const;

  // What Create makes, one line each (a path relative to the folder and what it is for).
  std::vector<std::string> Contents() const;

  const std::string& folder() const { return folder_; }
  std::string IniPath() const;

 private:
  std::string Path(std::string_view relative) const;

  std::string folder_;
  InstallationFamily family_;
};

}  // namespace inkbridge
