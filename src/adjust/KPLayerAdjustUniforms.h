#pragma once

// Base of the kinds that reach the shader through uniforms alone: the layer
// image, and with it the layer's mask, is left as it is.

#include "adjust/KPLayerAdjustKind.h"

class KPLayerAdjustUniforms : public KPLayerAdjustKind {
 public:
  int implementation() const override { return kUniformsOnly; }
};
