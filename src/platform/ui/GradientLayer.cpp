/*
 * Keeps the gradient as a bitmap and hands it out as a sprite after those of the base layer. The
 * setters replace part of the fill or the scale and then drop the bitmap, and the next call for
 * sprites draws it again.
 */
#include "platform/ui/GradientLayer.h"

#include <cmath>

#include "platform/graphics/BitmapContext.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/View.h"

namespace plat::ui {

GradientLayer::GradientLayer() : contentsScale_(DeviceProfile::current().screenScale) {}

void GradientLayer::changed() {
  drawn_.reset();
  View::noteChange();
}

void GradientLayer::setColors(std::vector<graphics::Color> colors) {
  fill_.colors = std::move(colors);
  changed();
}

void GradientLayer::setLocations(std::vector<double> locations) {
  fill_.locations = std::move(locations);
  changed();
}

void GradientLayer::setStartPoint(Point point) {
  fill_.startPoint = point;
  changed();
}

void GradientLayer::setEndPoint(Point point) {
  fill_.endPoint = point;
  changed();
}

void GradientLayer::setContentsScale(double scale) {
  // Zero, negative, infinite and NaN scales are ignored, since the scale multiplies the bitmap's
  // pixel size.
  if (!std::isfinite(scale) || scale <= 0) return;
  contentsScale_ = scale;
  changed();
}

std::vector<LayerSprite> GradientLayer::sprites() const {
  std::vector<LayerSprite> sprites = Layer::sprites();
  const Rect b = bounds();
  if (fill_.colors.empty() || b.isEmpty()) return sprites;
  // Only the size is compared, so a layer that merely moves reuses its bitmap.
  if (!drawn_ || drawnSize_ != b.size) {
    drawnSize_ = b.size;
    // Rounded up so a partly covered pixel is kept: 10.3 points at scale 2 make 21 pixels.
    auto context = graphics::BitmapContext::create(static_cast<int>(std::ceil(b.width() * contentsScale_)),
                                                   static_cast<int>(std::ceil(b.height() * contentsScale_)),
                                                   {.scale = contentsScale_});
    if (!context) return sprites;
    fill_.draw(*context, {0, 0, b.width(), b.height()});
    drawn_ = std::make_shared<graphics::Image>(context->makeImage());
  }
  sprites.push_back({drawn_, b, {}, graphics::Color::white(), 1});
  return sprites;
}

}  // namespace plat::ui
