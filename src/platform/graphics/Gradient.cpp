/*
 * Normalises gradient stops on construction, so readers find finite locations within 0..1 in
 * ascending order.
 */
#include "platform/graphics/Gradient.h"

#include <algorithm>
#include <cmath>

namespace plat::graphics {

Gradient::Gradient(std::vector<GradientStop> stops) : stops_(std::move(stops)) {
  // This must precede the sort, as NaN has no consistent order.
  std::erase_if(stops_, [](const GradientStop& s) { return !std::isfinite(s.location); });
  for (GradientStop& s : stops_) s.location = std::clamp(s.location, 0.0, 1.0);
  // Stops at one location keep their given order, which fixes the direction of a hard colour edge.
  std::stable_sort(stops_.begin(), stops_.end(),
                   [](const GradientStop& a, const GradientStop& b) { return a.location < b.location; });
}

Gradient Gradient::twoColors(const Color& start, const Color& end) {
  return Gradient({{0, start}, {1, end}});
}

}  // namespace plat::graphics
