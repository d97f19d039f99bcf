/*
 * Shows the threshold slider and the edge segments, and copies their changes into the mask
 * settings.
 */
#include "maskscreens/oZMagicWandMaskSettings.h"

#include "masks/KPMaskSettings.h"
#include "platform/foundation/Localization.h"
#include "uikit/oZSlider.h"

void oZMagicWandMaskSettings::loadView() {
  oZMaskSettings::loadView();
  const auto values = settings();
  mThresholdLabel_ = addLabel(L("Threshold"), captionFrame(10, 34));
  mSliderThreshold_ = addSlider(controlFrame(10, 34), sliderValueForStoredSize(values->magicWandThreshold()));
  mMaksEdgeTypeLabel_ = addLabel(L("Mask edge"), captionFrame(58, 30));
  // The segment index is the stored edge mode itself, so the order of the titles matters: a stored
  // 2 selects "Feathered".
  mEdgeTypeSegment_ = addSegment({L("Hard"), L("Smooth"), L("Feathered")}, controlFrame(58, 30),
                                 static_cast<uint32_t>(values->magicWandEdgeMode()));
}

void oZMagicWandMaskSettings::segmentControlSegmentSelected(oZSegmentedControl&, int index) {
  settings()->setMagicWandEdgeMode(index);
}

// Undoes the conversion made in loadView before storing.
void oZMagicWandMaskSettings::paramsChanging() {
  if (const auto slider = mSliderThreshold())
    settings()->setMagicWandThreshold(storedSizeForSliderValue(slider->value()));
}

void oZMagicWandMaskSettings::sliderValueChanging(oZSlider&, float) {
  paramsChanging();
}

// Stores the released position before notifying, so the tool does not read an older threshold.
void oZMagicWandMaskSettings::sliderValueChanged(oZSlider&, float) {
  paramsChanging();
  sendParamsChanged();
}
