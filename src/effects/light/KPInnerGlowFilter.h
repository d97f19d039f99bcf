#pragma once

// Inner glow: a band inside the subject along its edge, in the distance field
// of its clear pixels, coloured through the glow group's ramp.

#include "effects/light/KPContourGlowFilter.h"

class KPInnerGlowFilter : public KPContourGlowFilter {
 public:
  explicit KPInnerGlowFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext())
      : KPContourGlowFilter(KPContourGlowGroup::innerGlow(), true, std::move(context)) {}

  std::string getFragmentShader() const override { return "inner_glow_filter_fragment_shader"; }

 protected:
  std::string passName() const override { return "KPInnerGlowFilter"; }
};
