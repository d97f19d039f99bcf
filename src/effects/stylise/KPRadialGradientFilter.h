#pragma once

// The radial gradient fill: ramp position 0 at the ellipse's centre growing
// with the squared radius to 1 on the ellipse (full width and height in
// layer fractions, rotated by the angle in radians) and beyond. Keys:
// "gradientRCenterX" and "...Y" together, "gradientRSizeX" and "...Y"
// together, "gradientRAngle", "gradientRAlpha", "gradientRAspect",
// "gradientRBlendMode" (see KPGradientFillFilter for the rest). A width or
// height below kMinimumSide is drawn at kMinimumSide.

#include "effects/stylise/KPGradientFillFilter.h"

struct RadialGradientFilterFSUniform {
  float ellipseOrigin[2];
  float ellipseSize[2];
  float ellipseAngle;
  float aspect;
  float gradientAlpha;
  float padding;
};
static_assert(sizeof(RadialGradientFilterFSUniform) == 32);

class KPRadialGradientFilter : public KPGradientFillFilter {
 public:
  static constexpr float kMinimumSide = 0.0001f;

  explicit KPRadialGradientFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());

  std::string getVertexShader() const override { return "radial_gradient_vertex_shader"; }
  std::string getFragmentShader() const override { return "radial_gradient_fragment_shader"; }

  // The block of a run over an input of `inputSize`; the angle negated.
  RadialGradientFilterFSUniform makeBlock(plat::Size inputSize) const;

 protected:
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;
  std::string passName() const override { return "KPRadialGradientFilter"; }
};
