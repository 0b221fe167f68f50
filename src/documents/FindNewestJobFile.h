#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "documents/JobFileScan.h"

namespace inkbridge {

// The name (without folder) of the newest job file in folder, or empty text. Every other job file
// there is deleted together with its previews (base name + ".png" and + "_back.png"): while the
// press was busy the suite may have left several presets, and only the last one matters.
// Files with the same last-write time are told apart by name: the one that sorts last counts as
// newer, so the outcome does not depend on the order of the listing. Failed deletions are left
// for the next look; an empty folder name means no folder, never the current or root one.
std::string FindNewestJobFile(std::string_view folder, const JobFileScan& scan);

// The same over entries already listed from folder (for JobFileScan::kPattern).
std::string FindNewestJobFile(std::string_view folder, const JobFileScan& scan,
                              const std::vector<FolderEntry>& entries);

}  // namespace inkbridge
