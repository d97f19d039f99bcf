#pragma once

#include <optional>

#include "gpu/KPMTLFilter.h"
#include "platform/graphics/Color.h"

// Fills the selected channels with a colour; run with no source. Without a
// colour the selected channels become 0.
class KPMTLFillFilter : public KPMTLFilter {
 public:
  explicit KPMTLFillFilter(std::shared_ptr<KPMetalContext> context);

  int channels() const { return channels_; }
  void setChannels(int channels) { channels_ = channels; }
  const std::optional<plat::graphics::Color>& fillColor() const { return fillColor_; }
  void setFillColor(std::optional<plat::graphics::Color> color) { fillColor_ = color; }

 protected:
  void updateUniforms(plat::gpu::RenderCommandEncoder& encoder) override;

 private:
  int channels_ = 15;
  std::optional<plat::graphics::Color> fillColor_;
};
