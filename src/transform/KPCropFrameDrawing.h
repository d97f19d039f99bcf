#pragma once

// How both crop screens draw a crop rectangle: dimmed covers around it, a
// rule-of-thirds grid, the outline, L-shaped corner marks and the crop's
// size in pixels at its centre. Lines and the label shrink with the zoom
// scale so they keep their on-screen size; corner marks do not.

#include <array>
#include <optional>
#include <string>

#include "platform/graphics/Geometry.h"

namespace plat::graphics {
class GraphicsContext;
}

class KPCropFrameDrawing {
 public:
  struct Frame {
    plat::Rect crop;
    std::array<plat::Rect, 4> covers{};
    // Stroked with the outline when given (the import dialog's work area).
    std::optional<plat::Rect> outerOutline;
    std::optional<std::string> label;
  };
  static void draw(plat::graphics::GraphicsContext& context, const Frame& frame, float zoom);
};
