/*
 * Builds and swaps the gradient layer behind a view's content. The directional set methods differ
 * only in the direction they pass to replaceGradient(), which exchanges the layer and asks for a
 * layout; layoutSubviews() then sizes the new layer. The layer made together with the view is not
 * inserted here, so a gradient first shows after one of those calls.
 */
#include "uikit/KPGradientView.h"

using plat::graphics::Color;

KPGradientView::KPGradientView(plat::Rect frame) : View(frame) {}

std::shared_ptr<plat::ui::GradientLayer> KPGradientView::makeGradientLayer(
    const std::vector<Color>& colors, const std::vector<double>& locations, Direction direction) {
  auto layer = plat::ui::Layer::make<plat::ui::GradientLayer>();
  layer->setColors(colors);
  layer->setLocations(locations);
  // The points are fractions of the layer's size, so they can be set before the layer has a frame.
  switch (direction) {
    case Direction::Horizontal:
      layer->setStartPoint({0, 0.5});
      layer->setEndPoint({1, 0.5});
      break;
    case Direction::Vertical:
      layer->setStartPoint({0.5, 0});
      layer->setEndPoint({0.5, 1});
      break;
    case Direction::Diagonal:
      layer->setStartPoint({0, 0});
      layer->setEndPoint({1, 1});
      break;
  }
  return layer;
}

void KPGradientView::setHorizontalGradient(const std::vector<Color>& colors,
                                           const std::vector<double>& locations) {
  replaceGradient(colors, locations, Direction::Horizontal);
}

void KPGradientView::setVerticalGradient(const std::vector<Color>& colors,
                                         const std::vector<double>& locations) {
  replaceGradient(colors, locations, Direction::Vertical);
}

void KPGradientView::setDiagonalGradient(const std::vector<Color>& colors,
                                         const std::vector<double>& locations) {
  replaceGradient(colors, locations, Direction::Diagonal);
}

void KPGradientView::replaceGradient(const std::vector<Color>& colors, const std::vector<double>& locations,
                                     Direction direction) {
  // The old layer must go while gradient_ still refers to it; after the assignment it would stay
  // in the tree under the new one.
  gradient_->removeFromSuperlayer();
  gradient_ = makeGradientLayer(colors, locations, direction);
  insertSublayerAtIndex(gradient_, 0);
  // The new layer takes the bounds at the next layout.
  setNeedsLayout();
}

void KPGradientView::layoutSubviews() {
  gradient_->setFrame(bounds());
}
