#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace inkbridge {

// Deletes the files of folder (never a sub-folder, never anything outside it): all of them, or
// only those matching "*.xml" when xmlOnly is set. Files that cannot be deleted stay. Returns how
// many were deleted. An empty folder name deletes nothing.
int ClearFolder(std::string_view folder, bool xmlOnly);

// Deletes the files of folder that match "*." + extension, by the same rules. An empty extension
// deletes nothing.
int ClearFolderByExtension(std::string_view folder, std::string_view extension);

// ClearFolder(folder, true) that hands each file's name and path to keep before the file is
// deleted, and its path to deleted once it is gone.
using ClearFolderKeep = std::function<void(const std::string& name, const std::string& path)>;
using ClearFolderDeleted = std::function<void(const std::string& path)>;
int ClearXmlFolderKeeping(std::string_view folder, const ClearFolderKeep& keep,
                          const ClearFolderDeleted& deleted);

}  // namespace inkbridge
