#include "documents/JobVariant.h"

namespace inkbridge {

namespace {

KeyRule KomoriKeyRule(int protocol) {
  switch (protocol) {
    case 1: case 2: case 3: case 5: case 7: case 9:
      return KeyRule::KomoriHexPair;
    case 4: case 6: case 10:
      return KeyRule::KomoriHalfStep;
    case 8:
      return KeyRule::KomoriDoubleStep;
    default:
      // Protocol 0, and any number no console speaks.
      return KeyRule::KomoriByte;
  }
}

}  // namespace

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
  return {.name = "MAN LoopWeb ARCNET",
          .keyRule = KeyRule::TwoByteFraction,
          .reportsErrors = false,
          .keepsSecondCopy = true,
          .reverseOnGet = true};
}

JobVariant JobVariant::Kba() {
  return {.name = "KBA",
          .reportsErrors = false,
          .transferRule = TransferRule::UpdateUnit,
          .keepsNamesOnceSet = true,
          .keepsSecondCopy = true,
          .readsDensities = true,
          .reverseOnWrite = false};
}

JobVariant JobVariant::Komori(int protocolVariant) {
  const KeyRule rule = KomoriKeyRule(protocolVariant);
  return {.name = "Komori protocol " + std::to_string(protocolVariant),
          .keyRule = rule,
          .komoriProtocol = protocolVariant,
          .transferRule = TransferRule::KomoriSides,
          .dummyIsUsed = true,
          .dummyKeepsValues = rule != KeyRule::KomoriByte,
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
