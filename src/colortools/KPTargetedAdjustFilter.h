#pragma once

// Targeted adjust's pass: brightness, contrast, exposure, saturation and hue
// inside the circle of the store (or the dictionary: centre, radius and the
// updating flag), fading out towards its rim. A copy of the layer no longer
// than 1024 pixels a side, made at the first render, stands in while the
// circle is being moved.

#include <cstddef>
#include <memory>

#include "colortools/KPEraserProgramFilter.h"
#include "gpu/KPTexelAlignedInput.h"

class KPMTLCopyFilter;

struct TargetedAdjustFilterFSUniform {
  float centerX;
  float centerY;
  float innerFraction;
  float radius;
  float aspect;
  float inverseAspect;
  float brightness;
  float contrast;
  float exposure;
  float hueAngle;
  float saturation;
  float updatingTarget;
};
static_assert(sizeof(TargetedAdjustFilterFSUniform) == 48);
static_assert(offsetof(TargetedAdjustFilterFSUniform, aspect) == 16);
static_assert(offsetof(TargetedAdjustFilterFSUniform, hueAngle) == 36);
static_assert(offsetof(TargetedAdjustFilterFSUniform, updatingTarget) == 44);

class KPTargetedAdjustFilter : public KPEraserProgramFilter, public KPTexelAlignedInput {
 public:
  static constexpr int kReducedMaxDim = 1024;

  explicit KPTargetedAdjustFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());
  ~KPTargetedAdjustFilter() override;

  bool isTypeProjected() const override { return true; }
  bool worksOnHalfImage() const override { return true; }
  int selectionTextureIndex() const override { return 2; }
  std::string erasableShader() const override { return "targeted_adjust_filter_fragment_shader"; }

  // Hue 0..1 as radians: pi at 0, 0 at 0.5, -pi at 1.
  static float hueAngleOf(float hue);
  // The width of the current layer on the canvas, in canvas widths (its
  // placement's scale); 1 without a current layer.
  static double currentLayerWidthInCanvas();
  // The block for an input of `inputSize`. The store keeps the radius in
  // widths of the canvas, as the view draws it; the shader measures in widths
  // of the layer, so the radius is divided by `layerWidthInCanvas`.
  TargetedAdjustFilterFSUniform makeBlock(plat::Size inputSize,
                                          double layerWidthInCanvas = currentLayerWidthInCanvas()) const;
  const std::shared_ptr<KPMetalImage>& blurImage() const { return mBlurImage; }

 protected:
  void appendAdditionalEncodersForInput(const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer,
                                        const KPFilterProjectorInput& input) override;
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;
  std::string passName() const override { return "KPTargetedAdjustFilter"; }

 private:
  std::shared_ptr<KPMetalImage> mBlurImage;
  std::unique_ptr<KPMTLCopyFilter> mCopyFilter;
};
