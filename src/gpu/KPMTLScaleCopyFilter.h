#pragma once

#include "gpu/KPMTLCopyFilter.h"

// The copy with the source scaled by scale() about the centre (1 = plain copy;
// below 1 the source grows, above 1 it shrinks).
class KPMTLScaleCopyFilter : public KPMTLCopyFilter {
 public:
  explicit KPMTLScaleCopyFilter(std::shared_ptr<KPMetalContext> context);

  float scale() const { return scale_; }
  void setScale(float value) { scale_ = value; }

 protected:
  void updateUniforms(plat::gpu::RenderCommandEncoder& encoder) override;

 private:
  float scale_ = 1.0f;
};
