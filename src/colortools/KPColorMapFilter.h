#pragma once

// Colour map's pass: each pixel through the ramp the panel painted and left
// in the store (colorMapImage, one row; never in a dictionary), at the mean
// of its channels plus the level's offset, mixed in by the amount; the ramp's
// alpha scales the pixel's, so applying rewrites the mask too. Until the
// panel has painted a ramp the pass draws the layer unchanged: amount 0, with
// the layer itself standing in at texture 1.

#include <cstddef>
#include <memory>

#include "colortools/KPEraserProgramFilter.h"
#include "gpu/KPTexelAlignedInput.h"

// The amount, the level's offset, and the ramp column's scale, bias and
// limit (colortoolmath::colorMapIndexing) for the bound ramp's width.
struct ColorMapFilterFSUniform {
  float amount;
  float levelOffset;
  float indexScale;
  float indexBias;
  float indexLimit;
};
static_assert(sizeof(ColorMapFilterFSUniform) == 20);
static_assert(offsetof(ColorMapFilterFSUniform, indexLimit) == 16);

class KPColorMapFilter : public KPEraserProgramFilter, public KPTexelAlignedInput {
 public:
  explicit KPColorMapFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());

  bool affectsAlpha() const override { return true; }
  int selectionTextureIndex() const override { return 2; }
  std::string erasableShader() const override { return "color_map_filter_fragment_shader"; }

  // (level - 0.5) x 1.5.
  static float levelOffsetOf(float level);
  // The block for the current values; amount 0 without a ramp.
  ColorMapFilterFSUniform makeBlock() const;

 protected:
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;
  std::string passName() const override { return "KPColorMapFilter"; }

 private:
  static std::shared_ptr<KPMetalImage> ramp();
};
