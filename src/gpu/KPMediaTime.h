#pragma once

#include <cstdint>

// A rational media time: value / timescale seconds.
struct KPMediaTime {
  int64_t value = 0;
  int32_t timescale = 1;
  uint32_t flags = 1;
  int64_t epoch = 0;

  // 0 for a time without a positive timescale.
  double seconds() const { return timescale > 0 ? static_cast<double>(value) / timescale : 0.0; }
};
