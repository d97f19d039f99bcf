#pragma once

// What every adjustment kind shares: its snippet comes from
// src/shaders/adjust.glsl under its function name, and a refresh of a kind
// that draws a picture of its own (kRewritesImage) goes through
// updateImage to doUpdateLayerImage.

#include "gpu/KPLayerAdjust.h"

class KPLayerAdjustKind : public KPLayerAdjust {
 public:
  std::string getAdjustFunctionDefinition() const override;
  // Writes nothing: the kinds whose snippets read no uniforms keep this.
  void fillParamsIntoStartIndex(float* /*params*/, int /*startIndex*/) const override {}
  void fillParamsInto(const std::shared_ptr<KPMetalImage>& image) override { updateImage(image); }
  // Only kRewritesImage kinds draw.
  void updateImage(const std::shared_ptr<KPMetalImage>& image) {
    if (implementation() == kRewritesImage) doUpdateLayerImage(image);
  }
  // Draws the kind's own picture into the layer image.
  virtual void doUpdateLayerImage(const std::shared_ptr<KPMetalImage>& /*image*/) {}
};
