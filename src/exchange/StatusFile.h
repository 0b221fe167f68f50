#pragma once

#include <string>
#include <string_view>

#include "platform/Clock.h"

namespace inkbridge {

// What the caller of a status write knows about the transfer; ResultText picks the value.
struct StatusOutcome {
  bool transferred = false;
  // "Transfered" / "Not Transfered" instead of "OK" / "NOTOK".
  bool transferVariant = false;
  bool synchronisationFailed = false;
  bool switchBoxFailed = false;
  // A driver that asks to be restarted says why here; it outranks everything else.
  std::string restartText;
};

// Which of the Komori result files the optimised-transfer value of the cockpit settings asks for.
struct KomoriResultFiles {
  bool status = false;
  bool transfer = false;
};

// The status and transfer files the bridge leaves in the commands folder after a transfer. Every
// file is written through a temporary that replaces the old one, so the suite never reads half a
// file.
class StatusFile {
 public:
  static constexpr std::string_view kTransferFileName = "transfertoCVM.xml";

  static std::string ResultText(const StatusOutcome& outcome);
  // "KeysUpdated" or "KeysNotUpdated", with "_Upper" for side 1 and "_Lower" for side 2.
  static std::string TransferResultText(bool updated, int side);
  // How the job loop reports a console write: 0 written, 2 not transferred, anything else failed.
  static StatusOutcome OfWriteResult(int writeResult);
  // 0: the status file only; 2: the status and the transfer file; any other value: neither.
  static KomoriResultFiles KomoriFilesFor(int optimisedTransfer);

  // Each returns 1 when the file was written, 0 when it could not be (the old file is untouched).
  static int Write(std::string_view path, const StatusOutcome& outcome, Clock& clock);
  static int WriteTransferResult(std::string_view path, bool updated, int side, Clock& clock);
  // The job loop's status file, named by its console family, in commandsFolder; 0 when the
  // family names none.
  static int WriteNamed(std::string_view commandsFolder, std::string_view statusFileName,
                        const StatusOutcome& outcome, Clock& clock);
  // After a Komori write of side 0..3: the status file and "transfertoCVM.xml" as
  // optimisedTransfer asks. Returns 1 when every file asked for was written.
  static int WriteKomori(std::string_view commandsFolder, std::string_view statusFileName,
                         int optimisedTransfer, bool written, int side, Clock& clock);
};

}  // namespace inkbridge
