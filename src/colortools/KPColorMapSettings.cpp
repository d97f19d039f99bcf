/*
 * Switches the colour map panel between its stop editor, slider and preset strip, and carries
 * values to and from the store. Slider values are written straight to the store, while the stops
 * are edited in this panel's own double copies and written back as floats when the ramp is
 * painted.
 */
#include "colortools/KPColorMapSettings.h"

#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "uikit/oZSlider.h"

namespace {

// These values are positions in getSettingNames(), so both must keep the same order.
enum Section : int64_t { kColors = 0, kAmount = 1, kLevel = 2, kPresets = 3 };

oZFeatureSettingsStore& store() {
  return *oZAppData::getAppData()->featureSettings();
}

std::vector<double> doubles(const std::shared_ptr<std::vector<float>>& values) {
  // Stops missing from the store become an empty list.
  return values ? std::vector<double>(values->begin(), values->end()) : std::vector<double>{};
}

}  // namespace

KPColorMapSettings::KPColorMapSettings()
    : colors_(doubles(store().colorMapColors())), positions_(doubles(store().colorMapPositions())) {}

std::optional<std::vector<std::string>> KPColorMapSettings::getSettingNames() {
  return std::vector<std::string>{L("Colors"), L("Amount"), L("Level"), L("Presets")};
}

KPAdjustStopsSettings::Stops KPColorMapSettings::stops() const {
  // The caller gets pointers to the members and edits them in place, which is why they are mutable
  // in this const method. The pointers must not outlive the panel.
  return Stops{&colors_, &positions_};
}

void KPColorMapSettings::viewDidLoad() {
  KPAdjustColorMapSettings::viewDidLoad();
  if (const auto& recognizer = longPressRecognizer()) recognizer->setMinimumPressDuration(kMenuPressDuration);
}

void KPColorMapSettings::updateSlider() {
  const auto slider = sliderView();
  const auto strip = presetCollectionView();
  // Nothing can be shown until both the slider and the strip exist.
  if (!slider || !strip) return;
  const bool onSlider = mCurrentCatagory == kAmount || mCurrentCatagory == kLevel;
  slider->setAlpha(onSlider ? 1 : 0);
  strip->setAlpha(mCurrentCatagory == kPresets ? 1 : 0);
  showStopEditor(mCurrentCatagory == kColors);
  if (mCurrentCatagory == kAmount) slider->setValue(store().colorMapAmount());
  if (mCurrentCatagory == kLevel) slider->setValue(store().colorMapLevel());
}

void KPColorMapSettings::updateSettings() {
  const auto slider = sliderView();
  if (!slider) return;
  if (mCurrentCatagory == kAmount) store().setColorMapAmount(slider->value());
  if (mCurrentCatagory == kLevel) store().setColorMapLevel(slider->value());
}

void KPColorMapSettings::rampPainted() {
  // New vectors are made each time, so later edits of the panel's stops don't reach the stored
  // ones.
  store().setColorMapColors(std::make_shared<std::vector<float>>(colors_.begin(), colors_.end()));
  store().setColorMapPositions(std::make_shared<std::vector<float>>(positions_.begin(), positions_.end()));
  if (image()) store().setColorMapImage(KPMetalImage::createWithImage(*image()));
}
