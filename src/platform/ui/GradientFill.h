#pragma once

// An axial gradient over a rectangle, as gradient views and layers draw it:
// colours spread evenly unless there is one location (0..1) per colour; the
// start and end points are in unit coordinates of the rectangle, top to
// bottom by default; beyond its ends the end colours continue.

#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Forward.h"
#include "platform/graphics/Geometry.h"

namespace plat::ui {

struct GradientFill {
  std::vector<graphics::Color> colors;
  std::vector<double> locations;
  Point startPoint{0.5, 0};
  Point endPoint{0.5, 1};

  // Fills `rect` (nothing without colours).
  void draw(graphics::GraphicsContext& context, const Rect& rect) const;
  friend bool operator==(const GradientFill&, const GradientFill&) = default;
};

}  // namespace plat::ui
