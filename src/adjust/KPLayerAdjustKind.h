#pragma once

// What every adjustment kind shares: its snippet comes from
// src/shaders/adjust.glsl under its function name.

#include "gpu/KPLayerAdjust.h"

class KPLayerAdjustKind : public KPLayerAdjust {
 public:
  std::string getAdjustFunctionDefinition() const override;
  // Writes nothing: the kinds whose snippets read no uniforms keep this.
  void fillParamsIntoStartIndex(float* /*params*/, int /*startIndex*/) const override {}
};
