#pragma once

#include <string>

namespace inkbridge {

// The port check's result codes as text: 0 and above are success (empty text, true); -1 to -39
// give their text and false; -13 and anything below -39 give an empty text and false.
bool CommDrvErrorText(int code, std::string& text);

}  // namespace inkbridge
