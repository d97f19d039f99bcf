#pragma once

// The Canny chain's gradient pass: the 3 × 3 Sobel gradient of the input's intensity, magnitude in red and
// its direction (one of four sectors) in green.

#include "gpu/KPImageFilter.h"

class KPSobelFilter : public KPImageFilter {
 public:
  KPSobelFilter() : KPSobelFilter(15, nullptr) {}
  KPSobelFilter(int channels, const std::shared_ptr<KPMetalContext>&)
      : KPImageFilter("sobel_filter_fragment_shader", "SOBELYFLT", channels) {}
};
