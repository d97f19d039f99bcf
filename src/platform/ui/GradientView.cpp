#include "platform/ui/GradientView.h"

#include "platform/graphics/Gradient.h"

namespace plat::ui {

void GradientView::setColors(std::vector<graphics::Color> colors) {
  colors_ = std::move(colors);
  setNeedsDisplay();
}

void GradientView::setLocations(std::vector<double> locations) {
  locations_ = std::move(locations);
  setNeedsDisplay();
}

void GradientView::setStartPoint(Point point) {
  startPoint_ = point;
  setNeedsDisplay();
}

void GradientView::setEndPoint(Point point) {
  endPoint_ = point;
  setNeedsDisplay();
}

void GradientView::draw(graphics::GraphicsContext& context) {
  if (colors_.empty()) return;
  std::vector<graphics::GradientStop> stops;
  const bool placed = locations_.size() == colors_.size();
  const size_t count = colors_.size();
  for (size_t i = 0; i < count; ++i) {
    const double evenly = count == 1 ? 0.0 : static_cast<double>(i) / static_cast<double>(count - 1);
    stops.push_back({placed ? locations_[i] : evenly, colors_[i]});
  }
  if (count == 1) stops.push_back({1, colors_[0]});
  const Rect b = bounds();
  auto inBounds = [&](Point unit) { return Point{b.x() + unit.x * b.width(), b.y() + unit.y * b.height()}; };
  context.saveGState();
  context.clipToRect(b);
  context.drawLinearGradient(graphics::Gradient(std::move(stops)), inBounds(startPoint_), inBounds(endPoint_),
                             graphics::GradientExtend::Both);
  context.restoreGState();
}

}  // namespace plat::ui
