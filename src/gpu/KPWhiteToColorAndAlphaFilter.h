#pragma once

#include <optional>

#include "gpu/KPMTLFilter.h"
#include "platform/graphics/Color.h"

// A grey-level source (white = full) turned into color(): the colour's RGB
// with the source level times the colour's alpha as alpha. Without a colour
// the output is transparent black.
class KPWhiteToColorAndAlphaFilter : public KPMTLFilter {
 public:
  explicit KPWhiteToColorAndAlphaFilter(std::shared_ptr<KPMetalContext> context);

  const std::optional<plat::graphics::Color>& color() const { return color_; }
  void setColor(std::optional<plat::graphics::Color> color) { color_ = color; }

 protected:
  void updateUniforms(plat::gpu::RenderCommandEncoder& encoder) override;

 private:
  std::optional<plat::graphics::Color> color_;
};
