/*
 * Moves Focus's three values between the shared feature settings store and the panel's controls.
 * updateSlider copies from the store to the control and updateSettings from the control to the
 * store; both switch on the current category, so a new category needs a case in each. The image
 * category is left to the base class's segment in both directions.
 */
#include "effects/blur/KPFocusSettings.h"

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

std::optional<std::vector<std::string>> KPFocusSettings::getSettingNames() {
  return std::vector<std::string>{L("Amount"), L("Image"), L("Shape")};
}

void KPFocusSettings::loadView() {
  KPBlurSubjectSettings::loadView();
  shapeSegment_ = addShapeSegment();
}

void KPFocusSettings::updateSlider() {
  switch (mCurrentCatagory) {
    case kAmount:
      if (const auto slider = sliderView()) {
        showOnly(nullptr);
        // The slider runs from 0 to 1 and only its label is scaled by 100, so a shown 35 is stored
        // as 0.35.
        slider->setMinValueMaxScaleBias(0, 1, 100, 0);
        slider->setValue(store().focusBlurRadius());
      }
      break;
    case kImage:
      showImageSegment();
      break;
    case kShape:
      if (!shapeSegment_) return;
      showOnly(shapeSegment_);
      // A negative stored type would wrap to a huge unsigned index, so it is raised to 0 first.
      shapeSegment_->setSelectedSegmentIndex(uint32_t(std::max(0, store().focusShapeType())));
      break;
    default:
      break;
  }
}

void KPFocusSettings::updateSettings() {
  switch (mCurrentCatagory) {
    case kAmount:
      if (const auto slider = sliderView()) store().setFocusBlurRadius(slider->value());
      break;
    case kImage:
      applyImageSegment();
      break;
    case kShape:
      if (!shapeSegment_) return;
      // Set before the shape type, so the flag is already up when the type changes.
      store().setFinalChange(true);
      store().setFocusShapeType(int32_t(shapeSegment_->selectedSegmentIndex()));
      break;
    default:
      break;
  }
}
