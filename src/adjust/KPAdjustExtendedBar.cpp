/*
 * Hides the base bar's slider but lays out by its frame: the Reset button covers the last
 * kResetWidth points and controlFrame() returns the rest.
 */
#include "adjust/KPAdjustExtendedBar.h"

#include "features/KPToolSettingsDelegate.h"
#include "gpu/KPLayerAdjust.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Button.h"
#include "uikit/oZSlider.h"

namespace ui = plat::ui;

void KPAdjustExtendedBar::loadView() {
  KPToolSettingsExtendedBase::loadView();
  const plat::Rect slider = sliderView()->frame();
  auto button = ui::View::make<ui::Button>(
      ui::ButtonType::Custom,
      plat::Rect{slider.maxX() - kResetWidth, slider.origin.y, kResetWidth, slider.size.height});
  button->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
  button->setTitleForState(L("Reset"), 0);
  button->setTitleColorForState(plat::graphics::Color::white(0.9), 0);
  button->setAccessibilityIdentifier("adjustReset");
  view()->addSubview(button);
  // The view owns the button; the member only observes it.
  resetButton_ = button;
}

void KPAdjustExtendedBar::viewDidLoad() {
  KPToolSettingsExtendedBase::viewDidLoad();
  sliderView()->setAlpha(0);
  // The button must not own the bar, whose view owns the button, or neither would be freed.
  std::weak_ptr<KPAdjustExtendedBar> weakSelf =
      std::static_pointer_cast<KPAdjustExtendedBar>(shared_from_this());
  resetButton()->addTargetActionForControlEvents(
      this,
      [weakSelf](ui::Control&) {
        if (auto self = weakSelf.lock()) self->resetSettings();
      },
      ui::ControlEventTouchUpInside);
}

plat::Rect KPAdjustExtendedBar::controlFrame() const {
  plat::Rect frame = sliderView()->frame();
  frame.size.width -= kResetWidth;
  return frame;
}

void KPAdjustExtendedBar::doReset() {
  // Defaults come first, so that a subclass's updateSlider() can show them and the host is told
  // afterwards. With no adjustment the refresh and the report still happen.
  if (adjust()) adjust()->resetParams();
  updateSlider();
  if (const auto host = delegate()) host->toolSettingsParamsChanged();
}
