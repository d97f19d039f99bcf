#pragma once

#include "gpu/KPMTLFilter.h"

// Composites the source over the target's current pixel (Porter-Duff over) in
// the selected channels. The source colour is read as premultiplied when
// premultiplied() is set, as straight colour otherwise; the result is
// straight colour, like every layer image.
class KPMTLPasteFilter : public KPMTLFilter {
 public:
  explicit KPMTLPasteFilter(std::shared_ptr<KPMetalContext> context);

  int channels() const { return channels_; }
  void setChannels(int channels) { channels_ = channels; }
  bool premultiplied() const { return premultiplied_; }
  void setPremultiplied(bool premultiplied) { premultiplied_ = premultiplied; }

 protected:
  void updateUniforms(plat::gpu::RenderCommandEncoder& encoder) override;

 private:
  int channels_ = 15;
  bool premultiplied_ = false;
};
