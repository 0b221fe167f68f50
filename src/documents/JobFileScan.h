#pragma once

#include <cstddef>
#include <string_view>

#include "platform/FileSystem.h"

namespace inkbridge {

// Which entries of an exchange folder count as job files. The consoles list a folder in one of two
// ways; both keep plain files whose names end in ".xml" in any case and never a sub-folder, however
// it is named.
struct JobFileScan {
  std::string_view pattern;
  // Shorter names are passed over (".xml" alone is no job for the first form).
  std::size_t minNameLength = 0;

  // Every entry ("*.*"), keeping names of five or more characters.
  static constexpr JobFileScan ListAll() { return {"*.*", 5}; }
  // Only the entries that match "*.xml".
  static constexpr JobFileScan ListXml() { return {"*.xml", 0}; }

  bool IsJobFile(const FolderEntry& entry) const;
  bool operator==(const JobFileScan&) const = default;
};

}  // namespace inkbridge
