#pragma once

// The dab painter's own pseudo-random generator: seeded at every stroke
// start, so that the same seed gives a replay the same draws whatever else
// the process draws in between. Draws are non-negative 31-bit integers; the
// sequence of a seed is the same on every platform.

#include <cstdint>
#include <random>

class KPPainterRandom {
 public:
  void seed(uint32_t value) { engine_.seed(value); }
  int32_t next() { return static_cast<int32_t>(engine_() >> 1); }

 private:
  std::mt19937 engine_;
};
