#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace inkbridge {

class InkKeyJob;

// The keys of one unit as a front end draws them.
struct UnitKeys {
  std::string separationName;
  bool used = false;
  bool front = true;
  std::vector<int> values;       // per key, in console units (KeyConversion::KeyNumber)
  std::vector<float> fractions;  // per key, the zone fraction the value stands for
};

// The keys of every configured unit at one moment: what was sent to the console or read from it.
struct KeysSnapshot {
  std::vector<UnitKeys> units;
  std::string source;      // the job file written, or empty for a read-back
  bool succeeded = false;  // the console took (or gave) every unit
  std::int64_t time = 0;   // seconds, from the driver's clock
  // The monitor numbers its records, so a read can be told to come after a write even within the
  // same second; 0 for keys that were never recorded (a job shown from Logs).
  std::uint64_t order = 0;

  // The units that carry keys for the press (a job may leave units out).
  int UsedUnits() const;

  // The configured units of job, key by key.
  static KeysSnapshot Of(const InkKeyJob& job, std::string source, bool succeeded);
};

// The keys last written to the console and last read back from it, kept for a front end. The loop
// thread records, any other thread looks; each record moves the generation on, so a viewer that
// polls redraws only when something changed.
class InkKeyMonitor {
 public:
  struct State {
    std::optional<KeysSnapshot> written;
    std::optional<KeysSnapshot> read;
    std::uint64_t generation = 0;
  };

  void RecordWritten(KeysSnapshot keys);
  void RecordRead(KeysSnapshot keys);
  State Get() const;
  std::uint64_t generation() const;

 private:
  mutable std::mutex mutex_;
  State state_;
};

}  // namespace inkbridge
