/*
 * Creates a picker on demand and gives it up on close, with picker_ itself marking whether one is
 * open.
 */
#include "uikit/KPColorPickerHolder.h"

#include <utility>

#include "platform/ui/ViewAnimator.h"
#include "uikit/KPColorPicker.h"

bool KPColorPickerHolder::open(const std::shared_ptr<KPColorPickerDelegate>& delegate, int above,
                               const oZRGBAColor& color) {
  if (picker_) return false;
  picker_ = plat::ui::ViewController::make<KPColorPicker>();
  picker_->setDelegate(delegate);
  picker_->showColorPickerAboveWithColor(above, color);
  return true;
}

void KPColorPickerHolder::close(double duration) {
  if (!picker_) return;
  // Emptied before the fade, so a new picker can open at once; the callbacks keep the old one
  // alive until its view is removed.
  const auto picker = std::exchange(picker_, nullptr);
  plat::ui::ViewAnimator::animateWithDuration(
      duration, [picker] { picker->view()->setAlpha(0); },
      [picker](bool) { picker->view()->removeFromSuperview(); });
}
