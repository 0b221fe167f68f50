#pragma once

namespace inkbridge {

// The messages the serial ports post to the loop. wParam carries the data.
inline constexpr unsigned kMsgSerialFirst = 0x83e8;     // serial port events 0x83e8..0x83f0
inline constexpr unsigned kMsgSerialReceived = 0x83ee;  // characters arrived on a console link
inline constexpr unsigned kMsgSerialLast = 0x83f0;
// The LoopLink port's listener, in the range the system gives registered messages.
inline constexpr unsigned kMsgSerialNotify = 0xc000;

}  // namespace inkbridge
