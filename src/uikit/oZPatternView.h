#pragma once

// A view that fills its bounds with a tiled picture (a checkerboard behind
// transparent pictures), or with nothing when it has none.

#include <optional>

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

class oZPatternView : public plat::ui::View {
 public:
  const std::optional<plat::graphics::Image>& pattern() const { return pattern_; }
  void setPattern(std::optional<plat::graphics::Image> tile);

  bool drawsContent() const override { return true; }
  void draw(plat::graphics::GraphicsContext& context) override;

 protected:
  using View::View;
  oZPatternView() = default;

 private:
  std::optional<plat::graphics::Image> pattern_;
};
