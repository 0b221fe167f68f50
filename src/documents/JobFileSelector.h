#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "documents/JobFolderListing.h"
#include "documents/SelectionVariant.h"
#include "documents/StableFileWatch.h"
#include "platform/Clock.h"

namespace inkbridge {

// The exchange folders a selection looks at, as configured (no trailing separator). An empty
// folder is not looked at.
struct JobFolders {
  std::string preset;   // "PathPresetRCV"
  std::string newKeys;  // "PathLoopKeysRCV"
  std::string sync;     // "PathSynchronize", MAN WIN only
  // Every exchange folder: a job file that is a link is taken only when it leads into one of them.
  std::vector<std::string> exchange;
};

// The file the job loop is to work on next.
struct JobFileChoice {
  std::string name;  // file name only; empty when there is nothing to do now
  std::string path;  // the folder it lies in and the name, ready to open
  // 0 nothing or an update, 1 a preset (MAN WIN: 1 the sync file, 2 a preset, 3 an update).
  int kind = 0;
  // Nothing to do now, but a job file is still being written: look again after this long.
  std::int64_t recheckMs = 0;
  // False for a file handed over only because its grace ran out: it never became a whole XML
  // document, and is to be failed without being read.
  bool whole = true;
  // Job files refused during this selection as links out of the exchange folders, each as
  // "link -> where it leads"; the links are deleted, what they lead to is not touched.
  std::vector<std::string> refusedLinks;

  bool Found() const { return !name.empty(); }
  bool Waiting() const { return recheckMs > 0; }
};

// Picks the next job file as the console's variant describes: a preset only while presetActive is
// set, and a preset before an update. A file is taken only once the StableFileWatch lets it go;
// one still being written holds back the folders after it, so a preset being written is not
// overtaken by an update that came after it. Kept from tick to tick, as it remembers what it saw.
class JobFileSelector {
 public:
  explicit JobFileSelector(Clock& clock = Clock::System())
      : clock_(clock), watch_(clock), listing_(clock) {}

  // The pauses a variant asks for before a file is read go through the clock.
  JobFileChoice Select(const SelectionVariant& variant, const JobFolders& folders,
                       bool presetActive);
  // Job files the loop has written already and could not remove (a read-only folder): a folder
  // whose pick is one of them gives nothing, so the folders after it are looked at, and a
  // first-file pick goes on to the next file. Empty: every file is a candidate.
  void SetPassOver(std::function<bool(const std::string& path)> written) {
    passOver_ = std::move(written);
  }

 private:
  JobFileChoice Take(const FolderPick& rule, const std::string& folder);
  std::string FirstJobFile(const std::string& folder, const JobFileScan& scan);
  // The folder's job files, without the links refused.
  std::vector<FolderEntry> JobEntries(const std::string& folder);
  // A link that leads out of the exchange folders (or nowhere) is deleted itself and noted in
  // refused_; true for such a link.
  bool RefusedLink(const std::string& path);
  bool PassedOver(const std::string& path) const { return passOver_ && passOver_(path); }

  Clock& clock_;
  StableFileWatch watch_;
  JobFolderListing listing_;
  std::function<bool(const std::string& path)> passOver_;
  // For the selection under way.
  std::vector<std::string> exchange_;
  std::vector<std::string> refused_;
};

}  // namespace inkbridge
