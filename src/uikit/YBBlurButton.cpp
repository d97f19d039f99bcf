/*
 * Stacks an optional blur and a real button inside a rounded, clipped view and forwards the
 * control calls to that button. The origin given to the constructor decides the background, the
 * blur and the insets once, and nothing here changes them later.
 */
#include "uikit/YBBlurButton.h"

#include "gpu/KPDataUIInterface.h"
#include "platform/ui/Button.h"
#include "platform/ui/VisualEffectView.h"

using plat::Rect;
using plat::graphics::Color;
using plat::ui::View;

namespace {

// Both layers are created at the view's bounds and stretch with it from then on.
constexpr uint32_t kFollowBounds = plat::ui::AutoresizingFlexibleWidth | plat::ui::AutoresizingFlexibleHeight;

}  // namespace

YBBlurButton::YBBlurButton(Rect frame, Origin origin) : View(frame) {
  const bool fromInterfaceFile = origin == Origin::InterfaceFile;
  setBackgroundColor(fromInterfaceFile ? Color::black(0.6) : Color::clear());
  setClipsToBounds(true);
  setCornerRadius(4);
  // The blur has to be added before the button, or it would cover it. For an interface-file button
  // without blurred bars mBlurView_ stays null.
  if (!fromInterfaceFile || KPDataUIInterface::getDataUIInterface()->useBlurTopBottomBars()) addBlurView();
  // Made on both paths, so the forwarding methods use mButton_ without a null check.
  mButton_ = View::make<plat::ui::Button>(plat::ui::ButtonType::Custom, bounds());
  if (fromInterfaceFile) mButton_->setContentEdgeInsets({4, 4, 4, 4});
  mButton_->setAutoresizingMask(kFollowBounds);
  mButton_->setAlpha(0.8);
  addSubview(mButton_);
}

void YBBlurButton::addBlurView() {
  mBlurView_ = View::make<plat::ui::VisualEffectView>(plat::ui::BlurEffectStyle::Dark, bounds());
  mBlurView_->setAutoresizingMask(kFollowBounds);
  addSubview(mBlurView_);
}

bool YBBlurButton::isEnabled() const {
  return mButton_->isEnabled();
}

void YBBlurButton::setEnabled(bool enabled) {
  mButton_->setEnabled(enabled);
}

void YBBlurButton::setImageForState(std::optional<plat::graphics::Image> image, uint32_t state) {
  mButton_->setImageForState(std::move(image), state);
}

void YBBlurButton::removeTargetActionForControlEvents(const void* owner, uint32_t events) {
  // The owner pointer identifies the target, so pass the one it was added with.
  mButton_->removeTargetForControlEvents(owner, events);
}

void YBBlurButton::addTargetActionForControlEvents(const void* owner, plat::ui::Control::Action action,
                                                   uint32_t events) {
  mButton_->addTargetActionForControlEvents(owner, std::move(action), events);
}
