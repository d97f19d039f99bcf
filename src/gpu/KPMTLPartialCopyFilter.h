#pragma once

#include "gpu/KPMTLCopyFilter.h"

// The copy applied only where the vertical texture coordinate is below ymax()
// (0 at the top edge, 1 at the bottom); elsewhere the target keeps its pixels.
class KPMTLPartialCopyFilter : public KPMTLCopyFilter {
 public:
  explicit KPMTLPartialCopyFilter(std::shared_ptr<KPMetalContext> context);

  float ymax() const { return ymax_; }
  void setYmax(float value) { ymax_ = value; }

 protected:
  void updateUniforms(plat::gpu::RenderCommandEncoder& encoder) override;

 private:
  float ymax_ = 1.0f;
};
