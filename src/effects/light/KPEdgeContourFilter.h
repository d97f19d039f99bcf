#pragma once

// Mask contour: lines around the subject, in the distance field of its opaque
// pixels, coloured through the contour group's ramp.

#include "effects/light/KPContourGlowFilter.h"

class KPEdgeContourFilter : public KPContourGlowFilter {
 public:
  explicit KPEdgeContourFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext())
      : KPContourGlowFilter(KPContourGlowGroup::edgeContour(), false, std::move(context)) {}

  std::string getFragmentShader() const override { return "edge_contour_filter_fragment_shader"; }

 protected:
  std::string passName() const override { return "KPEdgeContourFilter"; }
};
