#pragma once

// Colorize's pass: tints the layer towards the store's colorizeColor by the
// amount ("colorizeAmount" of the dictionary, else the store). Only red,
// green and blue of the colour reach the shader.

#include <cstddef>

#include "colortools/KPEraserProgramFilter.h"
#include "gpu/KPTexelAlignedInput.h"

struct ColorizeFilterFSUniform {
  float color[3];
  float unused0;
  float amount;
  float unused1[3];
};
static_assert(sizeof(ColorizeFilterFSUniform) == 32);
static_assert(offsetof(ColorizeFilterFSUniform, amount) == 16);

class KPColorizeFilter : public KPEraserProgramFilter, public KPTexelAlignedInput {
 public:
  explicit KPColorizeFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext())
      : KPEraserProgramFilter(sizeof(ColorizeFilterFSUniform), std::move(context)) {}

  bool isTypeProjected() const override { return true; }
  int selectionTextureIndex() const override { return 1; }
  std::string erasableShader() const override { return "colorize_filter_fragment_shader"; }

  // The block the next render writes.
  ColorizeFilterFSUniform makeBlock() const;

 protected:
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;
  std::string passName() const override { return "KPColorizeFilter"; }
};
