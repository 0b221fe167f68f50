#pragma once

#include <cstdlib>
#include <string>

namespace inkbridge::test {

// The public JDF samples beside the repository; INKBRIDGE_SAMPLES points elsewhere (a worktree
// sits one folder deeper than the main checkout).
inline std::string SamplesFolder() {
  const char* overridden = std::getenv("INKBRIDGE_SAMPLES");
  return std::string(overridden != nullptr ? overridden : INKBRIDGE_SAMPLES_DIR) + "/jdf";
}

}  // namespace inkbridge::test
