/*
 * Builds one JobVariant record per console family and maps a Komori configuration to its protocol
 * number. Each factory uses designated initializers, which must follow the record's declaration
 * order, so a newly set field has to be placed where the struct declares it. The reader and writer
 * then decide everything from the returned record.
 */
#include "documents/JobVariant.h"

namespace inkbridge {

// The consoles' differences, field by field in the order of the record; what is not named keeps
// the record's default.

JobVariant JobVariant::ManLoopLink() {
  return {.name = "MAN LoopLink",
          .reportsErrors = false,
          .transferRule = TransferRule::SideThenUpdateUnit,
          .keyStatus = KeyStatusSource::StatusFile,
          .reverseOnGet = true};
}

JobVariant JobVariant::ManWin() {
  return {.name = "MAN WIN",
          .defaultPreview = true,
          .keyStatus = KeyStatusSource::StatusFile,
          .keepsSecondCopy = true,
          .archive = ArchiveStep::None};
}

JobVariant JobVariant::ManLoopWebSerial() {
  return {.name = "MAN LoopWeb serial",
          .keyRule = KeyRule::Percent,
          .defaultPreview = true,
          .keyStatus = KeyStatusSource::StatusFileOrJobText,
          .keepsSecondCopy = true,
          .reverseInFrames = true,
          .archive = ArchiveStep::None};
}

JobVariant JobVariant::ManLoopWebArcnet() {
  // The two-byte rule makes KeyWidth 2 here, so each key takes two stored entries, high byte
  // first.
  return {.name = "MAN LoopWeb ARCNET",
          .keyRule = KeyRule::TwoByteFraction,
          .reportsErrors = false,
          .keepsSecondCopy = true,
          .reverseOnGet = true};
}

JobVariant JobVariant::Kba() {
  // Of the factories here, only KBA turns off reverseOnWrite, so its writer leaves the
  // receive-reverse flags unapplied.
  return {.name = "KBA",
          .reportsErrors = false,
          .transferRule = TransferRule::UpdateUnit,
          .keepsNamesOnceSet = true,
          .keepsSecondCopy = true,
          .readsDensities = true,
          .reverseOnWrite = false};
}

JobVariant JobVariant::Komori(int protocolVariant, KeyRule keyRule) {
  // The number goes into the name so the log tells protocols apart. Dummy separations keep their
  // zone values under every key rule except the one-byte binary KomoriByte.
  return {.name = "Komori protocol " + std::to_string(protocolVariant),
          .keyRule = keyRule,
          .komoriProtocol = protocolVariant,
          .transferRule = TransferRule::KomoriSides,
          .dummyIsUsed = true,
          .dummyKeepsValues = keyRule != KeyRule::KomoriByte,
          .checksUnitCount = true,
          .reverseOnGet = true,
          .archive = ArchiveStep::SecondWrite};
}

JobVariant JobVariant::Shinohara() {
  return {.name = "Shinohara",
          .keyRule = KeyRule::Shinohara,
          .keyStatus = KeyStatusSource::StatusFile,
          .reverseInFrames = true};
}

// For example, PQC type 3 with console type 2 gives 10, and with console type 5 gives 4. PQC type
// 4 with console type 7 gives 7, unchecked. PQC type 1 gives 0.
int KomoriProtocolVariant(int pqcType, int komoriType) {
  if (pqcType == 4) return komoriType;
  if (pqcType == 3) {
    if (komoriType == 1) return 6;
    if (komoriType == 2) return 10;
    return 4;
  }
  return 0;
}

}  // namespace inkbridge
