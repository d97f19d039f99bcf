/*
 * Draws the chosen fill through one const method that takes its context and size from the caller,
 * so nothing in it depends on the view's bounds; draw() merely passes them in. The setters store a
 * value and ask for display, and the next draw reads it.
 */
#include "uikit/oZGradientView.h"

#include <cmath>

#include "platform/graphics/Gradient.h"

using plat::Point;
using plat::graphics::Color;
using plat::graphics::Gradient;
using plat::graphics::GradientExtend;

namespace {

Color colorOf(const oZRGBAColor& c) {
  return {c.color[0] / 255.0, c.color[1] / 255.0, c.color[2] / 255.0, c.color[3] / 255.0};
}

}  // namespace

oZGradientView::oZGradientView(plat::Rect frame) : View(frame) {}

void oZGradientView::setGradientType(int type) {
  gradientType_ = type;
  setNeedsDisplay();
}

void oZGradientView::setColor1(const oZRGBAColor& color) {
  color1_ = color;
  setNeedsDisplay();
}

void oZGradientView::setColor2(const oZRGBAColor& color) {
  color2_ = color;
  setNeedsDisplay();
}

void oZGradientView::drawOnContextOfSize(plat::graphics::GraphicsContext& context, plat::Size size) const {
  const double w = size.width;
  const double h = size.height;
  const Color first = colorOf(color1_);
  const Color second = colorOf(color2_);
  switch (gradientType_) {
    case kSolid:
      // Both ends get the same colour, so the solid fill goes down the same gradient path and
      // color2_ has no effect.
      context.drawLinearGradient(Gradient::twoColors(first, first), Point{w / 2, 0}, Point{w / 2, h},
                                 GradientExtend::DrawsBeforeStart);
      break;
    case kHorizontal:
      context.drawLinearGradient(Gradient::twoColors(first, second), Point{0, h / 2}, Point{w, h / 2},
                                 GradientExtend::DrawsBeforeStart);
      break;
    case kVertical:
      context.drawLinearGradient(Gradient::twoColors(first, second), Point{w / 2, 0}, Point{w / 2, h},
                                 GradientExtend::DrawsBeforeStart);
      break;
    case kRadial: {
      // Half the diagonal is the distance from the centre to a corner, so the second colour is
      // reached exactly there: 300 by 400 gives 500 / 2 = 250.
      const auto radius = static_cast<float>(std::sqrt(w * w + h * h) / 2);
      context.drawRadialGradient(Gradient::twoColors(first, second), Point{w / 2, h / 2}, 0,
                                 Point{w / 2, h / 2}, radius, GradientExtend::DrawsBeforeStart);
      break;
    }
    default:
      break;
  }
}

void oZGradientView::draw(plat::graphics::GraphicsContext& context) {
  drawOnContextOfSize(context, bounds().size);
}
