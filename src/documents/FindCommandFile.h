#pragma once

#include <string_view>

namespace inkbridge {

// Whether the suite asks for the keys to be read back: "Scan.xml" in scanFolder ("PathScanRCV")
// or "Synchronize.xml" in commandsFolder ("PathCommands"). isSynchronize tells whether the
// synchronise request is among them; it wins when both are there. The names match in any case
// ("SCAN.XML" too). Only plain files count, so a folder of that name is no request. Neither file
// is opened or deleted here.
bool FindCommandFile(std::string_view scanFolder, std::string_view commandsFolder,
                     bool& isSynchronize);

}  // namespace inkbridge
