#pragma once

// The linear gradient fill: ramp position 0 at point 1, 1 at point 2 (layer
// fractions, y down), measured along the line between them in pixels of the
// layer as shown; positions before point 1 and beyond point 2 are clamped.
// Keys: "gradientLPoint1X" and "...Y" together, likewise point 2,
// "gradientLAlpha", "gradientLAspect", "gradientLBlendMode" (see
// KPGradientFillFilter for the rest).

#include <array>

#include "effects/stylise/KPGradientFillFilter.h"

struct LinearGradientFilterFSUniform {
  float point1[2];
  float point2[2];
  float preLine1[4];
  float preLine2[4];
  float aspect;
  float gradientAlpha;
  float padding[2];
};
static_assert(sizeof(LinearGradientFilterFSUniform) == 64);

class KPLinearGradientFilter : public KPGradientFillFilter {
 public:
  struct Resolved {
    plat::Point point1;
    plat::Point point2;
    float alpha = 1;
    float aspect = 1;
    int32_t blendMode = 0;
  };

  explicit KPLinearGradientFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());

  std::string getVertexShader() const override { return "linear_gradient_vertex_shader"; }
  std::string getFragmentShader() const override { return "linear_gradient_fragment_shader"; }

  // Two short segments through the points, perpendicular (in pixels) to the
  // line between them and oriented so that distances towards point 2 count
  // positive; point 2 must already differ from point 1 in x and y.
  void computeGLParallenLinesPoint1Point2Aspect(plat::Point p1, plat::Point p2, float aspect);
  const std::array<float, 4>& parallelLine1() const { return mParallelLine1; }
  const std::array<float, 4>& parallelLine2() const { return mParallelLine2; }

  // The values of the next run; the aspect from an input of `inputSize`.
  Resolved resolve(plat::Size inputSize) const;
  // Point 2 moved by 0.001 on an axis where it equals point 1.
  static plat::Point nudgedPoint2(plat::Point p1, plat::Point p2);
  // The block of a run with `r` (computes the segments).
  LinearGradientFilterFSUniform makeBlock(const Resolved& r);

 protected:
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;
  std::string passName() const override { return "KPLinearGradientFilter"; }

 private:
  std::array<float, 4> mParallelLine1{};
  std::array<float, 4> mParallelLine2{};
};
