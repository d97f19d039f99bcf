#include "colortools/KPHistogramTables.h"

#include <algorithm>

#include <opencv2/core.hpp>

#include "core/oZImage.h"

KPHistogramTables::Channel KPHistogramTables::equalizeHistogramChannel(const Channel& histogram,
                                                                       double count) {
  Channel distribution{};
  if (count <= 0) {
    distribution.back() = 1;
    return distribution;
  }
  // From the running count rather than by adding shares: the shares of ten
  // equal levels add up to just below 1, and every level whose share is
  // exactly 1 would then look past the target's top level, up to 255.
  double counted = 0;
  for (size_t k = 0; k < 255; ++k) {
    counted += histogram[k];
    distribution[k] = std::min(counted / count, 1.0);
  }
  distribution[255] = 1;
  return distribution;
}

KPHistogramMap::Table KPHistogramTables::mapEqHistogramChannel(const Channel& source, const Channel& target) {
  KPHistogramMap::Table map{};
  size_t a = 0;
  for (size_t i = 1; i < 256; ++i) {
    while (a < 255 && target[a] < source[i]) ++a;
    map[i] = int(a);
  }
  return map;
}

void KPHistogramTables::applyMapToPixels(const KPHistogramMap& map, oZImage& pixels) {
  const int width = pixels.width();
  uint8_t* data = pixels.pixelArray();
  cv::parallel_for_(cv::Range(0, pixels.height()), [&](const cv::Range& rows) {
    for (int y = rows.start; y < rows.end; ++y) {
      uint8_t* p = data + size_t(y) * size_t(width) * 4;
      for (int x = 0; x < width; ++x, p += 4) {
        p[0] = uint8_t(map.mapParam1[p[0]]);
        p[1] = uint8_t(map.mapParam2[p[1]]);
        p[2] = uint8_t(map.mapParam3[p[2]]);
      }
    }
  });
  pixels.forceDirty();
}
