#pragma once

// Bump's pass: the circle distortion of "bump_filter_fragment_shader" over
// the bumpCenter, bumpRadius and bumpAmount parameters.

#include <memory>

#include "effects/blur/KPCircleDistortFilter.h"

class KPBumpFilter : public KPCircleDistortFilter {
 public:
  explicit KPBumpFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext())
      : KPCircleDistortFilter("bump_filter_fragment_shader",
                              {"bumpCenterX", "bumpCenterY", "bumpRadius", "bumpAmount"},
                              std::move(context)) {}

 protected:
  std::string passName() const override { return "KPBumpFilter"; }
};
