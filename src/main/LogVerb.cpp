#include <iostream>
#include <memory>
#include <string>

#include "documents/ArchiveCopy.h"
#include "log/LogDecoder.h"
#include "log/LogFollower.h"
#include "main/Verbs.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/StopSignal.h"

namespace inkbridge {

namespace {

struct LogVerbOptions {
  std::string file = "Logs/logLOOP.html";
  bool html = false;
  bool follow = false;
  bool all = false;
};

// How often --follow looks at the file again.
constexpr std::int64_t kFollowPollMs = 250;

void Print(const LogVerbOptions& options, const LogFollower::Batch& batch) {
  for (const LogRecord& record : batch.records) {
    if (options.html) {
      std::cout << record.html;
    } else {
      std::cout << LogDecoder::PlainText(record.html) << '\n';
    }
  }
  std::cout.flush();
  if (batch.skipped > 0) {
    std::cerr << "inkbridge log: skipped " << batch.skipped << " bytes of " << options.file
              << " that are no whole log record\n";
  }
}

// The dated copies the log left at its rotations, oldest first, each under a heading in plain
// text; false when there are none.
bool PrintDatedCopies(const LogVerbOptions& options) {
  std::string folder = FileSystem::Parent(options.file);
  if (folder.empty()) folder = ".";
  const auto copies = ArchivedCopies(folder, FileSystem::FileName(options.file));
  for (const auto& copy : copies) {
    if (!options.html) std::cout << "==> " << copy << " <==\n";
    LogFollower::Batch batch = LogFollower(copy).Poll(true);
    if (!batch.readable) std::cerr << "inkbridge log: cannot read " << copy << "\n";
    Print(options, batch);
  }
  if (!copies.empty() && !options.html) std::cout << "==> " << options.file << " <==\n";
  return !copies.empty();
}

int RunLogVerb(const LogVerbOptions& options) {
  const bool copiesShown = options.all && PrintDatedCopies(options);
  LogFollower follower(options.file);
  if (!options.follow) {
    LogFollower::Batch batch = follower.Poll(true);
    if (!batch.readable) {
      std::cerr << "inkbridge log: cannot read " << options.file << "\n";
      // Between a rotation and the next record there is no log, only its dated copies.
      return copiesShown ? 0 : 1;
    }
    Print(options, batch);
    return 0;
  }

  StopSignal::Install();
  bool waitingShown = false;
  follower.Follow(
      [&](const LogFollower::Batch& batch) {
        if (!batch.readable) {
          // The log is deleted and written anew at every rotation; wait for it as tail -F does.
          if (!waitingShown) std::cerr << "inkbridge log: waiting for " << options.file << "\n";
          waitingShown = true;
          return;
        }
        waitingShown = false;
        Print(options, batch);
      },
      [] { return StopSignal::Raised(); }, Clock::System(), kFollowPollMs);
  return 0;
}

}  // namespace

void AddLogVerb(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<LogVerbOptions>();
  CLI::App* verb = app.add_subcommand(
      "log", "Print the activity log (or a dated copy of it) as plain text, one record a line");
  verb->add_option("FILE", options->file, "The log file")->capture_default_str();
  verb->add_flag("--html", options->html, "Print the records as HTML, as the logger built them");
  verb->add_flag("-f,--follow", options->follow,
                 "Keep printing records as they arrive, until Ctrl-C");
  verb->add_flag("--all", options->all,
                 "First the dated copies the log left in its folder at each new start, oldest "
                 "first, then the log itself");
  verb->callback([options, &exitCode] { exitCode = RunLogVerb(*options); });
}

}  // namespace inkbridge
