#pragma once

// Pinch's pass: the circle distortion of "pinch_filter_fragment_shader" over
// the pinchCenter, pinchRadius and pinchAmount parameters.

#include <memory>

#include "effects/blur/KPCircleDistortFilter.h"

class KPPinchFilter : public KPCircleDistortFilter {
 public:
  explicit KPPinchFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext())
      : KPCircleDistortFilter("pinch_filter_fragment_shader",
                              {"pinchCenterX", "pinchCenterY", "pinchRadius", "pinchAmount"},
                              std::move(context)) {}

 protected:
  std::string passName() const override { return "KPPinchFilter"; }
};
