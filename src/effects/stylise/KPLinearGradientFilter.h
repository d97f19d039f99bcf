#pragma once

// The linear gradient pass: draws the ramp of the shared store's
// gradientImage over the input along the line from point 1 (ramp position 0)
// to point 2 (position 1), in layer fractions, y down, blended with the
// layer colour in one of the 18 modes at the gradient opacity; the input's
// alpha is kept and where the eraser selection is opaque the input stays.
//
// Every value comes from the pass's parameter dictionary when it carries
// the key ("gradientLPoint1X" and "...Y" together, "gradientLAlpha",
// "gradientLAspect", "gradientLBlendMode"), else from the store; the aspect
// falls back to the input's width / height. The program is compiled at run
// time for the blend mode, so a change of mode rebuilds it.

#include <array>

#include "gpu/KPFilterProjector.h"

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

class KPLinearGradientFilter : public KPFilterProjector {
 public:
  struct Resolved {
    plat::Point point1;
    plat::Point point2;
    float alpha = 1;
    float aspect = 1;
    int32_t blendMode = 0;
  };

  explicit KPLinearGradientFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());

  bool isTypeProjected() const override { return true; }
  bool hasEraser() const override { return true; }
  bool handleSelection() const override { return true; }
  bool shouldDoubleTapZoom() const override { return true; }
  int selectionTextureIndex() const override { return 2; }
  std::string getVertexShader() const override { return "linear_gradient_vertex_shader"; }
  std::string getFragmentShader() const override { return "linear_gradient_fragment_shader"; }
  std::optional<std::string> getShaderCode() const override;
  // Records the mode when it differs from the one last built.
  bool hasPipelineChanged() const override;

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

 protected:
  void initUniformBuffers() override;
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;
  std::string passName() const override { return "KPLinearGradientFilter"; }

 private:
  int32_t currentBlendMode() const;

  std::shared_ptr<plat::gpu::Buffer> mFSUniforms;
  mutable int32_t mLastBlendMode = 0;
  std::array<float, 4> mParallelLine1{};
  std::array<float, 4> mParallelLine2{};
};
