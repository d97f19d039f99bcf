#pragma once

// The arithmetic both histogram matchers share: cumulative distributions of
// 256-level histograms, the inverse lookup from one distribution onto
// another, and a map laid over the colour of straight RGBA pixels.

#include <array>

#include "colortools/KPHistogramMap.h"

class oZImage;

class KPHistogramTables {
 public:
  using Channel = std::array<double, 256>;

  // F(k) = min((H(0) + ... + H(k))/N, 1) for k = 0..254, F(255) = 1.
  static Channel equalizeHistogramChannel(const Channel& histogram, double count);
  // map(0) = 0; for i = 1..255 the lowest level a, searched on from the
  // previous one and at most 255, with target F(a) >= source F(i).
  static KPHistogramMap::Table mapEqHistogramChannel(const Channel& source, const Channel& target);
  // Replaces R, G, B of every pixel by the map's entries (tables 1, 2, 3);
  // alpha stays. On all cores.
  static void applyMapToPixels(const KPHistogramMap& map, oZImage& pixels);
};
