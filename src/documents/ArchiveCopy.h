#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"

namespace inkbridge {

// The one dated-copy helper of the bridge: copies sourcePath into folder as
// "%Y%m%d_%H%M%S_" (local time) + baseName, replacing a copy of the same second, then waits 50 ms.
// With prune set it first deletes the dated copies in folder that are more than ten days old.
// An empty or missing source copies nothing (pruning alone). Returns true when a copy was made;
// every failure is silent otherwise, as archiving must never stop a job. copyName, when given,
// gets the name of the copy made.
bool ArchiveCopy(std::string_view folder, std::string_view baseName, std::string_view sourcePath,
                 bool prune, Clock& clock = Clock::System(), std::string* copyName = nullptr);

// As ArchiveCopy without pruning, but a copy already made in the same second is extended by the
// source's bytes instead of replaced: for files whose every byte counts, such as the activity log,
// which can be started anew twice in one second.
bool ArchiveAppend(std::string_view folder, std::string_view baseName, std::string_view sourcePath,
                   Clock& clock = Clock::System());

// The name a copy made at the given local time gets.
std::string ArchiveName(const BrokenDownTime& local, std::string_view baseName);

// The paths of the dated copies of baseName in folder, oldest first.
std::vector<std::string> ArchivedCopies(std::string_view folder, std::string_view baseName);

// Deletes the dated copies in folder whose date (the first eight characters, all digits) lies
// before the date ten days before now.
void PruneArchive(std::string_view folder, Clock& clock);

}  // namespace inkbridge
