#pragma once

// Planet's pass: the layer bent round its middle by a polar mapping (the
// bottom row at the centre, the top towards the rim), shaped by zoom,
// gravity, size, rotation, fade and twist from the dictionary, else the
// store. Projected; no eraser; the world fades out beyond the layer's top.

#include <cstddef>
#include <memory>

#include "colortools/KPColorToolFilter.h"

struct PolarFSBuffer {
  float zoom;
  float gravity;
  float rotation;
  // fade / 5 + 1: 1.0 to 1.2.
  float fadeFactor;
  // 1 / (size x 9 + 1): 1.0 at size 0, 0.1 at size 1.
  float sizeFactor;
  float twist;
};
static_assert(sizeof(PolarFSBuffer) == 24);
static_assert(offsetof(PolarFSBuffer, sizeFactor) == 16);

class KPPolarTransformFilter : public KPColorToolFilter {
 public:
  explicit KPPolarTransformFilter(std::shared_ptr<KPMetalContext> context = KPMetalContext::defaultContext());

  bool affectsAlpha() const override { return true; }
  bool hasEraser() const override { return false; }
  bool handleSelection() const override { return false; }
  int selectionTextureIndex() const override { return 1; }
  bool worksOnHalfImage() const override { return true; }
  bool isTypeProjected() const override { return true; }
  std::string getFragmentShader() const override { return "polar_filter_fragment_shader"; }

  PolarFSBuffer makeBlock() const;

 protected:
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;
  std::string passName() const override { return "KPPolarTransformFilter"; }
};
