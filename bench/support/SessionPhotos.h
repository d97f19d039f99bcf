#pragma once

// What the file and session benchmarks share: photographic layers (smooth
// gradients with sensor-like noise under a soft elliptical mask), the
// process's CPU time (every thread's, the software GPU's included: on a
// loaded machine it shows the work where wall time also shows the waiting)
// and a wait for the GPU work committed so far. Header only, as it uses
// the editor's image and GPU types.

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/oZImage.h"
#include "gpu/KPMetalContext.h"
#include "platform/gpu/CommandBuffer.h"

namespace benchsupport {

inline double processCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

inline oZImage photo(int width, int height, int seed) {
  oZImage image(width, height);
  uint32_t state = 0x9e3779b9u * uint32_t(seed + 1);
  const double cx = width / 2.0, cy = height / 2.0;
  for (int y = 0; y < height; ++y) {
    uint8_t* pixel = image.getPixelY(0, y);
    for (int x = 0; x < width; ++x, pixel += 4) {
      state ^= state << 13, state ^= state >> 17, state ^= state << 5;
      const int noise = int(state % 7) - 3;
      const double u = double(x) / width, v = double(y) / height;
      pixel[0] = uint8_t(std::clamp(int(60 + 150 * u + 15 * seed) + noise, 0, 255));
      pixel[1] = uint8_t(std::clamp(int(40 + 160 * v) + noise, 0, 255));
      pixel[2] = uint8_t(std::clamp(int(200 - 120 * u * v) + noise, 0, 255));
      const double r = std::hypot((x - cx) / cx, (y - cy) / cy);
      pixel[3] = uint8_t(std::clamp((1.05 - r) * 1500.0, 0.0, 255.0));
    }
  }
  return image;
}

inline void finishGpuWork() {
  auto commandBuffer = KPMetalContext::defaultContext()->newCommandBuffer();
  commandBuffer->commit();
  commandBuffer->waitUntilCompleted();
}

}  // namespace benchsupport
