#pragma once

#include "gpu/KPMetalFilter.h"

// Converts L*a*b* stored as KPMTLRGB2LabFilter writes it back into RGB colour in the selected channels; may
// run in place.
class KPMTLLab2RGBFilter : public KPMetalFilter {
 public:
  explicit KPMTLLab2RGBFilter(std::shared_ptr<KPMetalContext> context);

  int channels() const { return channels_; }
  void setChannels(int channels) { channels_ = channels; }

 protected:
  void updateUniforms(plat::gpu::ComputeCommandEncoder& encoder) override;

 private:
  int channels_ = 15;
};
