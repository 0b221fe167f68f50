#pragma once

#include <string>

namespace inkbridge {

// What a caller adds to one job load beyond the job file itself.
struct JobLoadOptions {
  // The key-status file read after the units by the consoles that read one; empty for none
  // (the MAN LoopWeb serial console then reads the job file's own key status).
  std::string keyStatusPath;
  // MAN LoopWeb serial: the ductor text of every unit read is set to "0".
  bool resetDuctorTexts = false;
  // A Komori job with the wrong number of units is deleted, as the suite must send it again;
  // a diagnostic load switches this off.
  bool deleteOnUnitMismatch = true;
};

}  // namespace inkbridge
