#pragma once

// The Canny chain's hysteresis pass: a strong pixel stays an edge, a weak one becomes an edge when one of its
// eight neighbours is strong; red 1 on an edge, 0 elsewhere.

#include "gpu/KPImageFilter.h"

class KPWeakPixelInclusionFilter : public KPImageFilter {
 public:
  KPWeakPixelInclusionFilter() : KPWeakPixelInclusionFilter(15, nullptr) {}
  KPWeakPixelInclusionFilter(int channels, const std::shared_ptr<KPMetalContext>&)
      : KPImageFilter("weak_pixel_inlcusion_fragment_shader", "WPIFLT", channels) {}
};
