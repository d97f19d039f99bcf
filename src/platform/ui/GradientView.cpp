/*
 * Holds a gradient fill whose setters ask for a redraw, and paints it when the view is drawn.
 */
#include "platform/ui/GradientView.h"

namespace plat::ui {

void GradientView::setColors(std::vector<graphics::Color> colors) {
  fill_.colors = std::move(colors);
  setNeedsDisplay();
}

void GradientView::setLocations(std::vector<double> locations) {
  fill_.locations = std::move(locations);
  setNeedsDisplay();
}

void GradientView::setStartPoint(Point point) {
  fill_.startPoint = point;
  setNeedsDisplay();
}

void GradientView::setEndPoint(Point point) {
  fill_.endPoint = point;
  setNeedsDisplay();
}

void GradientView::draw(graphics::GraphicsContext& context) {
  // Bounds are read at draw time, so the unit points follow the current size.
  fill_.draw(context, bounds());
}

}  // namespace plat::ui
