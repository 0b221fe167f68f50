#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "documents/KeyConversion.h"

namespace inkbridge {

// How a console's reader sets the per-unit transfer flag (and, for MAN LoopLink, narrows the used
// flag) beyond the separation name.
enum class TransferRule {
  None,         // the console has no transfer flag: 0
  UpdateUnit,   // KBA: a used unit is transferred unless its print condition says otherwise
  SideThenUpdateUnit,  // MAN LoopLink: the side's "Transfer"; the print condition decides "used"
  KomoriSides,  // Komori: per side from the partitions' "Transfer"; other sides stay untouched
};

// Where a reader takes the per-key status from after the units.
enum class KeyStatusSource {
  None,                 // not read by the reader (or not at all)
  StatusFile,           // the key-status file given to the reader
  StatusFileOrJobText,  // that file, or the job file's own text when no file is given
};

// What the ink-key writer does after the file is written.
enum class ArchiveStep {
  None,         // nothing, and no pause
  DatedCopy,    // a dated copy of the written file into the archive folder
  SecondWrite,  // the same text written again under a dated name in the archive folder
};

// Everything in which one console's job reader and ink-key writer depart from the common
// algorithm. One record per console family; the algorithms read it and nothing else.
struct JobVariant {
  std::string name;  // for the log and the inspect verb
  KeyRule keyRule = KeyRule::Fraction;
  int komoriProtocol = -1;  // 0..10 for the Komori consoles

  // reading
  bool reportsErrors = true;       // the load failures are given as text
  TransferRule transferRule = TransferRule::None;
  bool keepsNamesOnceSet = false;  // a name already in the unit is not replaced
  bool dummyIsUsed = false;        // a "DUMMYCOLOR" separation still counts as used
  bool dummyKeepsValues = false;   // a "DUMMYCOLOR" separation's zones are still read
  bool checksUnitCount = false;    // the job must carry exactly the configured units
  bool defaultPreview = false;     // a side without preview URL gets "default.png"
  KeyStatusSource keyStatus = KeyStatusSource::None;
  bool keepsSecondCopy = false;    // the console keeps the loaded keys beside the working keys
  bool readsDensities = false;     // the key-status file also carries densities (KBA)

  // sending and writing back
  bool reverseOnGet = false;       // GetUnitKeys applies the send-reverse flags
  bool reverseInFrames = false;    // the driver applies them itself while building its frames
  bool reverseOnWrite = true;      // the writer applies the receive-reverse flags
  ArchiveStep archive = ArchiveStep::DatedCopy;

  int KeyWidth() const { return KeyConversion::Width(keyRule); }

  static JobVariant ManLoopLink();
  static JobVariant ManWin();
  static JobVariant ManLoopWebSerial();
  static JobVariant ManLoopWebArcnet();
  static JobVariant Kba();
  // keyRule: the one the protocol's console counts its keys in (the Komori protocol table has it).
  static JobVariant Komori(int protocolVariant, KeyRule keyRule);
  static JobVariant Shinohara();
};

// The Komori protocol variant of a configuration: PQC type 4 uses the console type as given,
// PQC type 3 gives 6, 10 or 4 by console type, anything else 0.
int KomoriProtocolVariant(int pqcType, int komoriType);

}  // namespace inkbridge
