#pragma once

#include <cstddef>
#include <string_view>

#include "platform/FileSystem.h"

namespace inkbridge {

// Which entries of an exchange folder count as job files: plain files whose names end in ".xml" in
// any case, never a sub-folder, however it is named. The consoles differ only in whether a name
// that is little more than the extension counts.
//
// A folder is only ever listed for kPattern: the suite leaves a preview or two beside every job,
// and a look at the folder must not cost a look at each of them.
struct JobFileScan {
  static constexpr std::string_view kPattern = "*.xml";

  // Shorter names are passed over (".xml" alone is no job for the consoles that pick the newest
  // preset of any name).
  std::size_t minNameLength = 0;

  // Names of five or more characters.
  static constexpr JobFileScan LongNames() { return {5}; }
  // Every name that ends in ".xml".
  static constexpr JobFileScan AllNames() { return {0}; }

  bool IsJobFile(const FolderEntry& entry) const;
  bool operator==(const JobFileScan&) const = default;
};

}  // namespace inkbridge
