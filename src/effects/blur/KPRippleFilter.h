#pragma once

// Ripple's pass: the input read along rays from a centre, moved by a sine of
// the (aspect-scaled) distance, with the eraser selection at texture 1.
// The centre comes from the dictionary only (the middle without it); the
// frequency, amplitude and aspect from the dictionary, else the store.

#include <cstddef>
#include <memory>

#include "colortools/KPColorToolFilter.h"
#include "platform/graphics/Geometry.h"

struct RippleFSBuffer {
  // Radians of the wave per pixel of scaled distance: 0 at frequency 1.
  float period;
  // The wave's height in pixels.
  float amplitude;
  float aspectScale[2];
  float centre[2];
};
static_assert(sizeof(RippleFSBuffer) == 24);
static_assert(offsetof(RippleFSBuffer, aspectScale) == 8);
static_assert(offsetof(RippleFSBuffer, centre) == 16);

class KPRippleFilter : public KPColorToolFilter {
 public:
  explicit KPRippleFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());

  bool affectsAlpha() const override { return true; }
  int selectionTextureIndex() const override { return 1; }
  std::string getFragmentShader() const override { return "ripple_filter_fragment_shader"; }

  RippleFSBuffer makeBlock(plat::Size inputSize) const;

 protected:
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;
  std::string passName() const override { return "KPRippleFilter"; }
};
