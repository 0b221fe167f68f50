#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "log/LogRandom.h"

namespace inkbridge::test {

// Hands out a fixed sequence (over and over) and remembers every reseed, so a test knows the
// shift of each log record.
class ScriptedRandom : public LogRandom {
 public:
  explicit ScriptedRandom(std::vector<std::uint32_t> values) : values_(std::move(values)) {}

  std::uint32_t Next() override { return values_[next_++ % values_.size()]; }
  void Seed(std::uint32_t seed) override { seeds.push_back(seed); }

  std::vector<std::uint32_t> seeds;

 private:
  std::vector<std::uint32_t> values_;
  std::size_t next_ = 0;
};

}  // namespace inkbridge::test
