#pragma once

#include <cstdint>
#include <random>

namespace inkbridge {

// The random numbers behind the shift that scrambles each log record. Tests derive from it to
// fix the shift; the logger reseeds it from the clock now and then, so the shift never settles into
// a pattern a reader of the file could learn.
class LogRandom {
 public:
  explicit LogRandom(std::uint32_t seed = 1) : engine_(seed) {}
  virtual ~LogRandom() = default;

  virtual std::uint32_t Next() { return static_cast<std::uint32_t>(engine_()); }
  virtual void Seed(std::uint32_t seed) { engine_.seed(seed); }

 private:
  std::minstd_rand engine_;
};

}  // namespace inkbridge
