/*
 * Paints a gradient layer's ramp by hand beneath the button's own drawing. The three direction
 * setters go through replaceGradient, which swaps in a new layer, while setGradient takes one from
 * the caller; both ask for a redraw. Layout and drawing dereference the layer unchecked, so it
 * must not be null.
 */
#include "uikit/KPGradientButton.h"

#include "platform/graphics/GraphicsContext.h"

using plat::graphics::Color;

KPGradientButton::KPGradientButton(plat::Rect frame) : Button(plat::ui::ButtonType::Custom, frame) {}

void KPGradientButton::setGradient(std::shared_ptr<plat::ui::GradientLayer> gradient) {
  gradient_ = std::move(gradient);
  setNeedsDisplay();
}

void KPGradientButton::setHorizontalGradient(const std::vector<Color>& colors,
                                             const std::vector<double>& locations) {
  replaceGradient(colors, locations, KPGradientView::Direction::Horizontal);
}

void KPGradientButton::setVerticalGradient(const std::vector<Color>& colors,
                                           const std::vector<double>& locations) {
  replaceGradient(colors, locations, KPGradientView::Direction::Vertical);
}

void KPGradientButton::setDiagonalGradient(const std::vector<Color>& colors,
                                           const std::vector<double>& locations) {
  replaceGradient(colors, locations, KPGradientView::Direction::Diagonal);
}

void KPGradientButton::replaceGradient(const std::vector<Color>& colors, const std::vector<double>& locations,
                                       KPGradientView::Direction direction) {
  gradient_ = KPGradientView::makeGradientLayer(colors, locations, direction);
  // A new layer starts without this button's size, and a layout pass need not follow, so the frame
  // is set here too.
  gradient_->setFrame(bounds());
  setNeedsDisplay();
}

void KPGradientButton::layoutSubviews() {
  Button::layoutSubviews();
  gradient_->setFrame(bounds());
}

void KPGradientButton::draw(plat::graphics::GraphicsContext& context) {
  if (gradient_->opacity() > 0) {
    // The saver restores the context at the end of this block, so the gradient's opacity does not
    // also fade the image and title drawn afterwards.
    plat::graphics::GraphicsContext::StateSaver saved(context);
    context.setAlpha(gradient_->opacity());
    gradient_->gradient().draw(context, bounds());
  }
  Button::draw(context);
}
