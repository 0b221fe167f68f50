#pragma once

#include <string>
#include <string_view>

namespace inkbridge {

// A new folder of this user's own under the system's temporary folder, for a run that must not
// touch anything else (the demo).
class TemporaryFolder {
 public:
  // Makes "<temporary folder>/<prefix><unique part>" and returns its path; empty with a reason
  // when it cannot be made. The folder stays after the program ends.
  static std::string Make(std::string_view prefix, std::string& reason);
};

}  // namespace inkbridge
