#pragma once

#include "gpu/KPMetalFilter.h"

// Converts RGB colour into L*a*b* (L / 100, (a + 128) / 255, (b + 128) / 255) in the selected channels; may
// run in place.
class KPMTLRGB2LabFilter : public KPMetalFilter {
 public:
  explicit KPMTLRGB2LabFilter(std::shared_ptr<KPMetalContext> context);

  int channels() const { return channels_; }
  void setChannels(int channels) { channels_ = channels; }

 protected:
  void updateUniforms(plat::gpu::ComputeCommandEncoder& encoder) override;

 private:
  int channels_ = 15;
};
