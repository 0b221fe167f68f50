#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace inkbridge {

// A job file the console has had, kept while the loop still owes the suite something for it: its
// answer in the status file, its dated copy in Logs, or its removal from the exchange folder.
struct WrittenJob {
  std::string path;
  // The file as it was written: the same name with another size or time is a new job.
  std::uint64_t size = 0;
  std::int64_t lastWriteMs = 0;
  // What the console write gave, for the answer written again later.
  int result = 0;
  std::string restartText;
  int side = 0;
  bool answered = false;
  bool archived = false;
  std::string archiveName;  // the dated copy's name in Logs, once it is made
  // Each failure is logged once, not at every tick that tries again.
  bool answerFailureLogged = false;
  bool archiveFailureLogged = false;
  bool removalFailureLogged = false;
  bool done = false;
};

// The jobs written whose files are still there or whose answer is still owed. A job file that
// cannot be removed (a read-only folder) is found again at every tick; it is known here and not
// written to the console a second time, unless the suite changes it.
class WrittenJobs {
 public:
  // The size and time of the file now; false when it is gone.
  static bool Describe(const std::string& path, std::uint64_t& size, std::int64_t& lastWriteMs);

  // Takes a job just written. The status file holds one answer, the last one: an earlier job
  // whose answer could not be written yet is answered by this one's.
  void Add(WrittenJob job);
  // True when path is a job written already and unchanged since. A record of the same name whose
  // file has changed is dropped: the file is a new job.
  bool Holds(const std::string& path);
  std::vector<WrittenJob>& jobs() { return jobs_; }
  // Forgets the records marked done.
  void DropDone();

 private:
  std::vector<WrittenJob> jobs_;
};

}  // namespace inkbridge
