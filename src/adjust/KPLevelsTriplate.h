#pragma once

// A channel's input levels, 0..1.
struct KPLevelsTriplate {
  double low = 0, mid = 0.5, high = 1;
  void reset() { *this = {}; }
};
