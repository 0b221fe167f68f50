#pragma once

namespace inkbridge {

// How a Komori console speaks, by protocol number 0..10 (KomoriProtocolVariant).
enum class KomoriFraming {
  kZ,     // 0: binary Z frames
  kHexA,  // 1, 7: hex frames, announce and read per side
  kHexB,  // 2, 3: hex frames, status, control, header and unit reads
  kHex5,  // 5: family B's unit read four times, answer checked as family A
  kHexC,  // 9: hex frames with the console's own frame set, answers ending at ETX
  kPqc3,  // 4, 6, 10: PQC 3 text frames
  kNone,  // 8, and any other number: no console is driven
};

// The line of one protocol: parity "N", 8 data bits and 8192-byte queues for all of them.
struct KomoriLineSettings {
  int baudRate = 19200;
  int stopBits = 1;
  bool handshake = false;  // CTS and DSR flow, DSR sensitivity, RTS on, DTR handshake
};

class KomoriProtocol {
 public:
  static constexpr int kHighest = 10;
  // The protocols the auto-detection probes, in this order: 10 answers as 4 and 6 do.
  static constexpr int kHighestProbed = 9;

  static KomoriFraming FramingOf(int protocol);
  static KomoriLineSettings LineOf(int protocol);
  // The PQC type a protocol belongs to, as the auto-detection reports it.
  static int PqcTypeOf(int protocol) { return protocol == 4 || protocol == 6 ? 3 : 4; }
};

}  // namespace inkbridge
