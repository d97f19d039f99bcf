#pragma once

#include "gpu/KPMTLFilter.h"

// The source with its alpha set to 1 where it is at or above threshold(), 0 below.
class KPThresholdAlphaFilter : public KPMTLFilter {
 public:
  explicit KPThresholdAlphaFilter(std::shared_ptr<KPMetalContext> context);

  float threshold() const { return threshold_; }
  void setThreshold(float threshold) { threshold_ = threshold; }

 protected:
  void updateUniforms(plat::gpu::RenderCommandEncoder& encoder) override;

 private:
  float threshold_ = 0.5f;
};
