#pragma once

// A channel's output limits, 0..1.
struct KPLevelsPair {
  double low = 0, high = 1;
  void reset() { *this = {}; }
};
