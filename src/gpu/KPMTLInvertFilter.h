#pragma once

#include "gpu/KPMTLFilter.h"

// 1 minus the source in the selected channels; the others keep the target's.
class KPMTLInvertFilter : public KPMTLFilter {
 public:
  explicit KPMTLInvertFilter(std::shared_ptr<KPMetalContext> context);

  int channels() const { return channels_; }
  void setChannels(int channels) { channels_ = channels; }

 protected:
  void updateUniforms(plat::gpu::RenderCommandEncoder& encoder) override;

 private:
  int channels_ = 15;
};
