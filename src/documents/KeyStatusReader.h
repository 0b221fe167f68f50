#pragma once

#include <string>
#include <string_view>

namespace inkbridge {

class InkKeyJob;

// Reads the per-key status flags (and for KBA the densities) from the "PrintCondition" elements
// of a key-status file or job file into a job.
class KeyStatusReader {
 public:
  // Always 1: a text without usable status enables every key and says so at the start of error.
  static int Load(InkKeyJob& job, std::string_view text, std::string& error);
};

}  // namespace inkbridge
