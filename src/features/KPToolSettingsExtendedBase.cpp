/*
 * Adds a floating extended panel to the settings panel and drives it from the base's hooks.
 * showExtendedSettingsIfRequired has to run first, since it creates the panel; the other methods
 * test for a missing one. The base's apply and cancel ask canClose and then call finishSettings,
 * which hides the panel.
 */
#include "features/KPToolSettingsExtendedBase.h"

#include "core/oZCommon.h"
#include "core/oZUtility.h"
#include "features/KPToolExtendedSettings.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/ui/View.h"

namespace ui = plat::ui;

void KPToolSettingsExtendedBase::showExtendedSettingsIfRequired() {
  mExtendedSettings = createSettings();
  if (!mExtendedSettings) return;
  mExtendedSettings->setDelegate(delegate());
  auto top = oZUtility::topMostController();
  const plat::Rect t = top ? top->view()->bounds() : plat::Rect{};
  const double w = oZCommon::getiPhoneWidth();
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  const double h = mExtendedSettings->getHeight();
  // Stacks the panel above both bottom bars. With bounds 800 high, bars of 50 and 90 and h = 120,
  // y = 800 - 50 - 120 - 90 = 540, so the panel ends at 660, where the bars begin.
  const double y = t.size.height - geometry->bottomBarHeight() - h - geometry->bottomStripHeight();
  auto panelView = mExtendedSettings->view();
  panelView->setFrame({t.size.width * 0.5 - w * 0.5, y, w, h});
  // The bottom margin and the size stay fixed, so the panel keeps its distance from the bars and
  // stays centred after a resize.
  panelView->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleRightMargin |
                                 ui::AutoresizingFlexibleTopMargin);
  mExtendedSettings->setAdjust(adjust());
  if (mExtendedSettings->showAtStart()) mExtendedSettings->showSettings();
}

void KPToolSettingsExtendedBase::settingsMightSlideDown() {
  if (mExtendedSettings) mExtendedSettings->hideSettings();
}

bool KPToolSettingsExtendedBase::extendedSettingsShowing() const {
  return mExtendedSettings && mExtendedSettings->isShown();
}

void KPToolSettingsExtendedBase::finishSettings() {
  hideExtendedSettings();
}

bool KPToolSettingsExtendedBase::canClose() {
  return !(mExtendedSettings && mExtendedSettings->isAnimating());
}

void KPToolSettingsExtendedBase::settingWillHideWithApply(bool) {
  // isViewLoaded is asked first so that view() doesn't build a view merely to remove it.
  if (mExtendedSettings && mExtendedSettings->isViewLoaded())
    mExtendedSettings->view()->removeFromSuperview();
}

void KPToolSettingsExtendedBase::showHideSettings() {
  if (!mExtendedSettings) return;
  mExtendedSettings->isShown() ? mExtendedSettings->hideSettings() : mExtendedSettings->showSettings();
}

void KPToolSettingsExtendedBase::showIfSettings() {
  if (mExtendedSettings && !mExtendedSettings->isShown()) mExtendedSettings->showSettings();
}

void KPToolSettingsExtendedBase::hideExtendedSettings() {
  if (extendedSettingsShowing()) mExtendedSettings->hideSettings();
}

void KPToolSettingsExtendedBase::resetSettings() {
  // The reset comes first so that the sliders pick up the reset values.
  doReset();
  if (mExtendedSettings) mExtendedSettings->syncSliders();
}

void KPToolSettingsExtendedBase::syncExtendesControls() {
  if (mExtendedSettings) mExtendedSettings->syncSliders();
}
