#pragma once

// Questions about a GPU image's alpha, answered on a copy whose longer side
// is at most `maxDim`, read back to the CPU (GPU work committed before is
// waited for). A null image has no pixels: every answer is false.

#include <cstdint>
#include <memory>

class KPMetalImage;

class KPAlphaScan {
 public:
  static bool anyAlphaBelow(const std::shared_ptr<KPMetalImage>& image, int maxDim, uint8_t limit);
  static bool anyAlphaAbove(const std::shared_ptr<KPMetalImage>& image, int maxDim, uint8_t limit);
};
