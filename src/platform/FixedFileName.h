#pragma once

#include <string>
#include <string_view>

namespace inkbridge {

// Files the suite drops under a fixed name ("Scan.xml", "newinkkeys.xml") come from a system
// where names match in any case, and the suite spells some of them more than one way. These find
// the name such a file really has in a folder, so that it is read, archived and deleted under that
// name. Only plain files count.
//
// Which file is taken when several spellings are there: the name as given when it is among them,
// else the first in byte order of the names ("SCAN.XML" before "Scan.XML" before "scan.xml"). The
// others are left alone.

// The name the file really has in folder; empty when there is none.
std::string FindFixedFileName(std::string_view folder, std::string_view name);

// folder joined with the name FindFixedFileName finds, or with name as given when there is none
// (the path to write or move a file to under its usual spelling).
std::string FixedFilePath(std::string_view folder, std::string_view name);

}  // namespace inkbridge
