#pragma once

#include <string_view>

namespace inkbridge {

// Deletes the files of folder (never a sub-folder, never anything outside it): all of them, or
// only those matching "*.xml" when xmlOnly is set. Files that cannot be deleted stay. Returns how
// many were deleted. An empty folder name deletes nothing.
int ClearFolder(std::string_view folder, bool xmlOnly);

// Deletes the files of folder that match "*." + extension, by the same rules. An empty extension
// deletes nothing.
int ClearFolderByExtension(std::string_view folder, std::string_view extension);

}  // namespace inkbridge
