#pragma once

// Uniform numbers from a seeded generator's raw output, so the painted
// pictures do not depend on how a standard library implements its
// distributions.

#include <algorithm>
#include <cstdint>
#include <random>

namespace effectassets {

class PainterDice {
 public:
  explicit PainterDice(std::uint32_t seed) : engine_(seed) {}
  double uniform(double low, double high) { return low + (high - low) * (engine_() / 4294967296.0); }
  int integer(int low, int high) {
    return std::min(high, low + static_cast<int>(uniform(0, high - low + 1)));
  }

 private:
  std::mt19937 engine_;
};

}  // namespace effectassets
