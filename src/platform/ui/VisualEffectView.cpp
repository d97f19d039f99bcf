#include "platform/ui/VisualEffectView.h"

namespace plat::ui {

VisualEffectView::VisualEffectView(std::optional<BlurEffectStyle> effect, Rect frame)
    : View(frame), effect_(effect) {}

void VisualEffectView::setEffect(std::optional<BlurEffectStyle> effect) {
  effect_ = effect;
  setNeedsDisplay();
}

std::shared_ptr<View> VisualEffectView::contentView() {
  if (!contentView_) {
    contentView_ = std::make_shared<View>(bounds());
    contentView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    addSubview(contentView_);
  }
  return contentView_;
}

graphics::Color VisualEffectView::tintColor() const {
  if (!effect_) return {0, 0, 0, 0};
  switch (*effect_) {
    case BlurEffectStyle::ExtraLight:
      return {0.97, 0.97, 0.97, 0.8};
    case BlurEffectStyle::Light:
      return {1, 1, 1, 0.6};
    case BlurEffectStyle::Dark:
      return {0.11, 0.11, 0.11, 0.73};
  }
  return {};
}

void VisualEffectView::draw(graphics::GraphicsContext& context) {
  context.setFillColor(tintColor());
  context.fillRect(bounds());
}

}  // namespace plat::ui
