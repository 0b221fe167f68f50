#pragma once

namespace inkbridge {

// The version the suite and the operators know this bridge by; it also ends the window title.
inline constexpr const char* kVersionText = "10.25.11.04";

}  // namespace inkbridge
