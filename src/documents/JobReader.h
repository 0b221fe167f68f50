#pragma once

#include <string>
#include <string_view>

#include "documents/JobLoadOptions.h"
#include "documents/UnitMismatch.h"

namespace inkbridge {

class InkKeyJob;

// Which parts of a job one load replaces. The full load replaces everything; the MAN WIN job loop
// has two narrower readers.
struct JobReadScope {
  bool namesAndFlags = true;     // separation names, used and transfer flags
  bool previews = true;          // the preview URLs of both sides
  bool sweepsAndValues = true;   // ink sweeps and keys
  bool keyStatus = true;         // the key status, where the console's reader reads it
  bool nearestRounding = false;  // fractions to the nearest console value instead of cut off

  // The two narrower readers (see InkKeyJob::LoadJobValues and LoadColourSequence).
  static JobReadScope JobValues();
  static JobReadScope ColourSequence(bool withValues);
};

// Reads the suite's job files (ink zone profiles) into an InkKeyJob, the way the job's console
// variant wants them. A job comes from a file, or from its text already in memory; the two differ
// only where the file itself matters: a missing path is reported as such, and a Komori job for
// another number of units is deleted only when it is a file.
class JobReader {
 public:
  static int Load(InkKeyJob& job, std::string_view path, std::string& error,
                  const JobLoadOptions& options, const JobReadScope& scope,
                  UnitMismatch* mismatch);
  static int LoadFromText(InkKeyJob& job, std::string_view text, std::string& error,
                          const JobLoadOptions& options, const JobReadScope& scope,
                          UnitMismatch* mismatch);
  static void LoadSeparationNames(InkKeyJob& job, std::string_view path);
  static void LoadSeparationNamesFromText(InkKeyJob& job, std::string_view text);
};

}  // namespace inkbridge
