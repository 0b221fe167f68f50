/*
 * Maps a protocol number to its framing and line settings with switches. For every number, the
 * values agree with the framing, baud rate, stop-bit and handshake columns of
 * KomoriProtocol::kRows.
 */
#include "komori/KomoriProtocol.h"

namespace inkbridge {

KomoriFraming KomoriProtocol::FramingOf(int protocol) {
  switch (protocol) {
    case 0:
      return KomoriFraming::kZ;
    case 1:
    case 7:
      return KomoriFraming::kHexA;
    case 2:
    case 3:
      return KomoriFraming::kHexB;
    case 5:
      return KomoriFraming::kHex5;
    case 9:
      return KomoriFraming::kHexC;
    case 4:
    case 6:
    case 10:
      return KomoriFraming::kPqc3;
    default:
      return KomoriFraming::kNone;
  }
}

KomoriLineSettings KomoriProtocol::LineOf(int protocol) {
  switch (protocol) {
    case 0:
      return {115200, 1, false};
    case 1:
      return {19200, 1, false};
    case 7:
      return {115200, 1, false};
    case 2:
      return {19200, 2, true};
    case 3:
    case 4:
    case 5:
    case 10:
      return {19200, 1, false};
    case 6:
      return {9600, 1, false};
    default:
      // Numbers outside 0..10 also land here, matching kNoConsole's defaults.
      return {19200, 2, false};  // 8 and 9
  }
}

}  // namespace inkbridge
