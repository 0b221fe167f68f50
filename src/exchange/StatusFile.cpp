#include "exchange/StatusFile.h"

#include <array>

#include "documents/TextFile.h"
#include "exchange/JmfDocument.h"
#include "platform/FileSystem.h"

namespace inkbridge {

namespace {

struct SystemStatusName {
  std::string_view pressSystem;
  std::string_view fileName;
};

constexpr std::array<SystemStatusName, 6> kStatusNames{{
    {"MAN LoopLink", "statusCVLoopMAN.xml"},
    {"MAN LoopWeb", "statusCVLoopMAN.xml"},
    {"KBA Arcnet", "statusCVLoopKBANet.xml"},
    {"KBA Ethernet", "statusCVLoopKBANet.xml"},
    {"Komori", "statusCVLoopKomori.xml"},
    {"Shinohara", "statusCVLoopShinohara.xml"},
}};

}  // namespace

std::string StatusFile::NameFor(std::string_view pressSystem) {
  for (const auto& entry : kStatusNames) {
    if (entry.pressSystem == pressSystem) return std::string(entry.fileName);
  }
  return {};
}

std::string StatusFile::ResultText(const StatusOutcome& outcome) {
  if (!outcome.restartText.empty()) return "Restart Driver " + outcome.restartText;
  if (outcome.switchBoxFailed) return "SwitchBox Failed";
  if (outcome.synchronisationFailed) return "Synch Failed";
  if (outcome.transferVariant) return outcome.transferred ? "Transfered" : "Not Transfered";
  return outcome.transferred ? "OK" : "NOTOK";
}

std::string StatusFile::TransferResultText(bool updated, int side) {
  std::string text = updated ? "KeysUpdated" : "KeysNotUpdated";
  if (side == 1) text += "_Upper";
  if (side == 2) text += "_Lower";
  return text;
}

StatusOutcome StatusFile::OfWriteResult(int writeResult) {
  StatusOutcome outcome;
  outcome.transferred = writeResult == 0;
  outcome.transferVariant = writeResult == 2;
  return outcome;
}

KomoriResultFiles StatusFile::KomoriFilesFor(int optimisedTransfer) {
  if (optimisedTransfer == 0) return {true, false};
  if (optimisedTransfer == 2) return {true, true};
  return {false, false};
}

int StatusFile::Write(std::string_view path, const StatusOutcome& outcome, Clock& clock) {
  std::string text = JmfDocument::StatusText(ResultText(outcome), JmfDocument::TimeStamp(clock.Utc()));
  return TextFile::WriteFileViaTemp(path, text);
}

int StatusFile::WriteTransferResult(std::string_view path, bool updated, int side, Clock& clock) {
  std::string text = JmfDocument::TransferText(TransferResultText(updated, side),
                                               JmfDocument::TimeStamp(clock.Utc()));
  return TextFile::WriteFileViaTemp(path, text);
}

int StatusFile::WriteForSystem(std::string_view commandsFolder, std::string_view pressSystem,
                               const StatusOutcome& outcome, Clock& clock) {
  std::string name = NameFor(pressSystem);
  if (name.empty()) return 0;
  return Write(FileSystem::Join(commandsFolder, name), outcome, clock);
}

int StatusFile::WriteKomori(std::string_view commandsFolder, int optimisedTransfer, bool written,
                            int side, Clock& clock) {
  KomoriResultFiles files = KomoriFilesFor(optimisedTransfer);
  int result = 1;
  if (files.status) {
    StatusOutcome outcome;
    outcome.transferred = written;
    if (WriteForSystem(commandsFolder, "Komori", outcome, clock) != 1) result = 0;
  }
  if (files.transfer) {
    if (WriteTransferResult(FileSystem::Join(commandsFolder, kTransferFileName), written, side,
                            clock) != 1) {
      result = 0;
    }
  }
  return result;
}

}  // namespace inkbridge
