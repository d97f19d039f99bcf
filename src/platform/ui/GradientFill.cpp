/*
 * Pairs colours with positions, maps the unit start and end points into the target rectangle and
 * paints a linear gradient clipped to it.
 */
#include "platform/ui/GradientFill.h"

#include "platform/graphics/Gradient.h"
#include "platform/graphics/GraphicsContext.h"

namespace plat::ui {

void GradientFill::draw(graphics::GraphicsContext& context, const Rect& rect) const {
  if (colors.empty()) return;
  std::vector<graphics::GradientStop> stops;
  const bool placed = locations.size() == colors.size();
  const size_t count = colors.size();
  for (size_t i = 0; i < count; ++i) {
    // Without matching locations, three colours land at 0, 0.5 and 1; the test for one colour
    // avoids dividing by zero.
    const double evenly = count == 1 ? 0.0 : static_cast<double>(i) / static_cast<double>(count - 1);
    stops.push_back({placed ? locations[i] : evenly, colors[i]});
  }
  // A second stop of the same colour gives a lone colour a gradient to span.
  if (count == 1) stops.push_back({1, colors[0]});
  auto inRect = [&](Point unit) {
    return Point{rect.x() + unit.x * rect.width(), rect.y() + unit.y * rect.height()};
  };
  graphics::GraphicsContext::StateSaver saver(context);
  context.clipToRect(rect);
  context.drawLinearGradient(graphics::Gradient(std::move(stops)), inRect(startPoint), inRect(endPoint),
                             graphics::GradientExtend::Both);
}

}  // namespace plat::ui
