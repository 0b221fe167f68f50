#pragma once

#include <cstdint>
#include <string>

namespace inkbridge {

// One exchange with the console as the loop reports it to a front end: when it begins (result
// still empty) and when it is over, with the result the suite is told.
struct TransferReport {
  enum class Kind { kPreset, kUpdate, kSynchronize, kReadBack };

  Kind kind = Kind::kUpdate;
  bool inProgress = false;
  std::string job;         // the job file's name; empty for a read-back
  std::string result;      // the status file's words for a write; for a read-back what came of it
  bool succeeded = false;  // the console took or gave every unit
  std::int64_t time = 0;   // seconds, from the loop's clock

  static const char* KindName(Kind kind);
};

inline const char* TransferReport::KindName(Kind kind) {
  switch (kind) {
    case Kind::kPreset:
      return "preset";
    case Kind::kUpdate:
      return "update";
    case Kind::kSynchronize:
      return "synchronise";
    case Kind::kReadBack:
      return "read-back";
  }
  return "";
}

}  // namespace inkbridge
