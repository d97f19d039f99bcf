#pragma once

// Swirl's pass: the circle distortion of "swirl_filter_fragment_shader" over
// the swirlCenter, swirlRadius and swirlAmount parameters.

#include <memory>

#include "effects/blur/KPCircleDistortFilter.h"

class KPSwirlFilter : public KPCircleDistortFilter {
 public:
  explicit KPSwirlFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext())
      : KPCircleDistortFilter("swirl_filter_fragment_shader",
                              {"swirlCenterX", "swirlCenterY", "swirlRadius", "swirlAmount"},
                              std::move(context)) {}

 protected:
  std::string passName() const override { return "KPSwirlFilter"; }
};
