/*
 * Builds the lasso panel, stores its controls in the mask settings and runs the hidden hold
 * gesture. Slider steps are only stored, and the release stores once more and notifies the tool. A
 * touch starts a single timer; ending or cancelling the touch stops it, otherwise it fires and
 * flips autocomplete.
 */
#include "maskscreens/oZLassoMaskSettings.h"

#include "masks/KPMaskSettings.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Timer.h"
#include "uikit/oZCheckButtonView.h"
#include "uikit/oZInfoView.h"
#include "uikit/oZSlider.h"

oZLassoMaskSettings::~oZLassoMaskSettings() {
  // The timer callback holds the panel weakly, so this removes a pending timer rather than
  // preventing a dangling call.
  stopAutoCompleteTimer();
}

void oZLassoMaskSettings::loadView() {
  oZMaskSettings::loadView();
  const auto values = settings();
  mSmoothnessLabel_ = addLabel(L("Smoothness"), captionFrame(4, 34));
  // The cast comes before the division so the fraction survives: a stored 37 puts the slider at
  // 0.37.
  mSliderRadius_ = addSlider(controlFrame(4, 34), static_cast<float>(values->lassoFeatherRadius()) / 100);
  mMaskAreaLabel_ = addLabel(L("Mask area"), captionFrame(42, 30));
  // Index 0 means inside, and segmentControlSegmentSelected relies on the same order.
  mLassoOptionsSegment_ =
      addSegment({L("Inside"), L("Outside")}, controlFrame(42, 30), values->lassoSelectInside() ? 0 : 1);
  // Reading and writing go through the virtual pair, so a derived panel can bind this switch to
  // another setting.
  magnetCheckbutton_ = addCheckButton(L("Magnet"), fullRowFrame(78, 30), magnetEnabled(),
                                      [](oZMaskSettings& panel, bool checked) {
                                        static_cast<oZLassoMaskSettings&>(panel).setMagnetEnabled(checked);
                                      });
}

bool oZLassoMaskSettings::magnetEnabled() const {
  return settings()->lassoEnableMagnet();
}

void oZLassoMaskSettings::setMagnetEnabled(bool enabled) {
  settings()->setLassoEnableMagnet(enabled);
}

void oZLassoMaskSettings::segmentControlSegmentSelected(oZSegmentedControl&, int index) {
  settings()->setLassoSelectInside(index == 0);
}

void oZLassoMaskSettings::paramsChanging() {
  if (const auto slider = mSliderRadius())
    settings()->setLassoFeatherRadius(featherRadiusForSliderValue(slider->value()));
}

void oZLassoMaskSettings::sliderValueChanging(oZSlider&, float) {
  paramsChanging();
}

// Stores the final position first, so the tool finds it in the settings when notified.
void oZLassoMaskSettings::sliderValueChanged(oZSlider&, float) {
  paramsChanging();
  sendParamsChanged();
}

void oZLassoMaskSettings::touchesBeganWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {
  // A running timer means a finger is already down; starting another would lose the handle needed
  // to stop the first.
  if (!hasAutoCompleteSwitch() || settingsChangerTimer_) return;
  const std::weak_ptr<ViewController> weakSelf = shared_from_this();
  settingsChangerTimer_ = plat::Timer::scheduled(kAutoCompleteHold, false, [weakSelf](plat::Timer&) {
    if (const auto self = std::static_pointer_cast<oZLassoMaskSettings>(weakSelf.lock()))
      self->flipAutoComplete();
  });
}

void oZLassoMaskSettings::touchesEndedWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {
  stopAutoCompleteTimer();
}

void oZLassoMaskSettings::touchesCancelledWithEvent(const plat::ui::TouchList&, const plat::ui::Event&) {
  // A cancelled hold must not flip the switch by itself three seconds later.
  stopAutoCompleteTimer();
}

void oZLassoMaskSettings::stopAutoCompleteTimer() {
  if (!settingsChangerTimer_) return;
  settingsChangerTimer_->invalidate();
  settingsChangerTimer_.reset();
}

void oZLassoMaskSettings::flipAutoComplete() {
  // The timer has fired, so dropping it is enough; the next touch can then start a new count.
  settingsChangerTimer_.reset();
  impactGenerator_.impactOccurred();
  const auto values = settings();
  values->setLassoEnableAutoComplete(!values->lassoEnableAutoComplete());
  // Read after the write, so the message names the new state.
  oZInfoView::showMessage(values->lassoEnableAutoComplete() ? "Autocomplete enabled"
                                                            : "Autocomplete disabled");
}
