/*
 * Maps three panel sections onto the radial blur's store values. updateSlider loads the control
 * from the store and updateSettings writes it back, both switching on the current category.
 * willUpdateSettings and didUpdateSettings bracket an adjustment, lowering the quality at its
 * start and restoring it at its end.
 */
#include "effects/blur/KPMotionRadialSettings.h"

#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/foundation/Localization.h"
#include "uikit/oZSegmentedControl.h"
#include "uikit/oZSlider.h"

namespace {
oZFeatureSettingsStore& store() {
  return *oZAppData::getAppData()->featureSettings();
}
}  // namespace

std::optional<std::vector<std::string>> KPMotionRadialSettings::getSettingNames() {
  return std::vector<std::string>{L("Image"), L("Type"), L("Amount")};
}

void KPMotionRadialSettings::loadView() {
  KPBlurSubjectSettings::loadView();
  shapeSegment_ = addSegment({L("Zoom"), L("Spin")});
}

void KPMotionRadialSettings::updateSlider() {
  switch (mCurrentCatagory) {
    case kImage:
      showImageSegment();
      break;
    case kType:
      // The segment exists only after loadView.
      if (!shapeSegment_) return;
      showOnly(shapeSegment_);
      shapeSegment_->setSelectedSegmentIndex(store().motionRadialIsSpin() != 0 ? 1 : 0);
      break;
    case kAmount:
      if (const auto slider = sliderView()) {
        // No segment is passed because this section uses the slider.
        showOnly(nullptr);
        // The stored strength stays in 0..1 and the scale of 100 affects the display: 0.35 reads
        // as 35.
        slider->setMinValueMaxScaleBias(0, 1, 100, 0);
        slider->setValue(store().motionRadialSampleStrength());
      }
      break;
    default:
      break;
  }
}

void KPMotionRadialSettings::updateSettings() {
  switch (mCurrentCatagory) {
    case kImage:
      applyImageSegment();
      break;
    case kType:
      // Picking a segment has no intermediate values, so it is final at once, whereas the slider
      // below sends provisional ones.
      store().setFinalChange(true);
      store().setMotionRadialIsSpin(shapeSegment_ && shapeSegment_->selectedSegmentIndex() == 1 ? 1.0f
                                                                                                : 0.0f);
      break;
    case kAmount:
      if (const auto slider = sliderView()) {
        store().setFinalChange(false);
        store().setMotionRadialSampleStrength(slider->value());
      }
      break;
    default:
      break;
  }
}

void KPMotionRadialSettings::willUpdateSettings() {
  store().setFinalChange(false);
  store().setMotionRadialUseHighRes(false);
}

// Undoes both flags from willUpdateSettings; leaving either out would keep the blur in its preview
// state.
void KPMotionRadialSettings::didUpdateSettings() {
  store().setFinalChange(true);
  store().setMotionRadialUseHighRes(true);
}
