/*
 * Turns the outcome of a transfer into the status or transfer text left in the commands folder,
 * and writes it. ResultText and TransferResultText pick the result word, JmfDocument wraps it with
 * a time stamp from the given clock, and TextFile::WriteFileViaTemp writes the file. WriteKomori
 * first asks KomoriFilesFor which files the optimised-transfer value wants, then writes each one
 * through WriteNamed or WriteTransferResult.
 */
#include "exchange/StatusFile.h"

#include "documents/TextFile.h"
#include "exchange/JmfDocument.h"
#include "platform/FileSystem.h"

namespace inkbridge {

// The checks run in order of rank and the first that holds wins: a restart text hides a failed
// switch box, which hides a failed synchronisation, which hides the transfer result.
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

// 0 sets transferred, giving "OK"; 2 sets the variant without transferred, giving "Not
// Transfered"; any other value leaves both false, giving "NOTOK".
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

int StatusFile::WriteNamed(std::string_view commandsFolder, std::string_view statusFileName,
                           const StatusOutcome& outcome, Clock& clock) {
  if (statusFileName.empty()) return 0;
  return Write(FileSystem::Join(commandsFolder, statusFileName), outcome, clock);
}

int StatusFile::WriteKomori(std::string_view commandsFolder, std::string_view statusFileName,
                            int optimisedTransfer, bool written, int side, Clock& clock) {
  KomoriResultFiles files = KomoriFilesFor(optimisedTransfer);
  // Starts at 1, so a value that asks for no file reports success. WriteNamed returns 0 for an
  // empty statusFileName, so asking for the status file without a name gives 0.
  int result = 1;
  if (files.status) {
    StatusOutcome outcome;
    outcome.transferred = written;
    if (WriteNamed(commandsFolder, statusFileName, outcome, clock) != 1) result = 0;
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
