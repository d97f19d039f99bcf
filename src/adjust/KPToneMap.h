#pragma once

// Tone curves as the lookup kinds and the preset table use them: control
// points added in the order given (at most 8 kept), output range 0..255, and
// the sample at each integer input 0..255 clamped to 0..255 and truncated.

#include <array>
#include <cstdint>
#include <vector>

#include "adjust/oZCurve.h"

class KPToneMap {
 public:
  using Samples = std::array<uint8_t, 256>;
  // Red, green, blue and the master's own value per input.
  using Map = std::array<std::array<uint8_t, 4>, 256>;

  KPToneMap() = delete;

  // x0, y0, x1, y1, ... read as integers (truncated); a trailing odd number
  // is ignored.
  static oZCurve createCurveFromArray(const std::vector<double>& points);
  static Samples sample(oZCurve& curve);
  // Entry i: R = V(Cr(i)), G = V(Cg(i)), B = V(Cb(i)), A = V(i): the master
  // applied after each channel's own curve.
  static Map createToneMapFromRedGreenBlueValue(oZCurve& red, oZCurve& green, oZCurve& blue, oZCurve& value);
};
