#pragma once

// Frame's pass: an outer band in colour 2 along the image edge and an inner
// band in colour 1 inside it, both opaque; the widths are fractions of a
// quarter of the input's longer side. Colours ("frameColor1",
// "frameColor2": red, green, blue, alpha numbers) and widths
// ("frameColor1Width", "frameColor2Width") come from the dictionary when it
// has them, else from the store; the colours' alpha is not used. Projected
// pass that changes alpha and may run on half the image; eraser selection at
// texture 1.

#include <cstddef>
#include <memory>

#include "colortools/KPColorToolFilter.h"
#include "platform/graphics/Color.h"

struct FrameFilterFSUniform {
  float totalWidth;
  float outerWidth;
  float unused0[2];
  float innerColor[3];
  float unused1;
  float outerColor[3];
  float unused2;
};
static_assert(sizeof(FrameFilterFSUniform) == 48);
static_assert(offsetof(FrameFilterFSUniform, innerColor) == 16);
static_assert(offsetof(FrameFilterFSUniform, outerColor) == 32);

class KPFrameFilter : public KPColorToolFilter {
 public:
  explicit KPFrameFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());

  bool isTypeProjected() const override { return true; }
  bool affectsAlpha() const override { return true; }
  bool worksOnHalfImage() const override { return true; }
  std::string getFragmentShader() const override { return "frame_filter_fragment_shader"; }

  // The block for an input of `inputSize` pixels.
  FrameFilterFSUniform makeBlock(plat::Size inputSize) const;
  // The dictionary's colour under `key`, else the store's.
  plat::graphics::Color colorFor(const char* key) const;

 protected:
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;
  std::string passName() const override { return "KPFrameFilter"; }
};
