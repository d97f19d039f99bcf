#pragma once

// Colour fill's pass: the store's colour (its alpha unused) laid over the
// layer's colour at the amount ("colorFillAmount" from the dictionary, else
// the store); the layer's alpha stays. Projected pass; eraser selection at
// texture 1.

#include <cstddef>
#include <memory>

#include "colortools/KPColorToolFilter.h"

struct ColorFillFilterFSUniform {
  float color[3];
  float unused0;
  float amount;
  float unused1[3];
};
static_assert(sizeof(ColorFillFilterFSUniform) == 32);
static_assert(offsetof(ColorFillFilterFSUniform, amount) == 16);

class KPColorFillFilter : public KPColorToolFilter {
 public:
  explicit KPColorFillFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext())
      : KPColorToolFilter(sizeof(ColorFillFilterFSUniform), std::move(context)) {}

  bool isTypeProjected() const override { return true; }
  std::string getFragmentShader() const override { return "color_fill_filter_fragment_shader"; }

  ColorFillFilterFSUniform makeBlock() const;

 protected:
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;
  std::string passName() const override { return "KPColorFillFilter"; }
};
