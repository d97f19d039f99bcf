/*
 * Switches one panel between a slider and a three-part segment that share the same frame.
 * updateSlider shows the control for the current category and loads it from the store;
 * updateSettings writes the choice back. Both then let the base class do its part.
 */
#include "effects/blur/KPGlassSettings.h"

#include <algorithm>

#include "core/oZAppData.h"
#include "features/KPToolSettingsDelegate.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/foundation/Localization.h"
#include "uikit/oZSegmentedControl.h"
#include "uikit/oZSlider.h"

namespace {
oZFeatureSettingsStore& store() {
  return *oZAppData::getAppData()->featureSettings();
}
}  // namespace

// The order counts: kTypeCategory is 2, the place of "Glass Type" in this list. It has no slider
// key, as the segment handles it.
KPGlassSettings::KPGlassSettings()
    : KPDistortSliderSettings(std::vector<Section>{
          {"Density", "glassFrequency"}, {"Thickness", "glassAmplitude"}, {"Glass Type", nullptr}}) {}

void KPGlassSettings::loadView() {
  KPDistortSliderSettings::loadView();
  const auto slider = sliderView();
  typeSegment_ = plat::ui::View::make<oZSegmentedControl>(
      std::vector<oZSegmentedControl::Item>{L("Type1"), L("Type2"), L("Type3")},
      slider ? slider->frame() : plat::Rect{}, false);
  if (slider) typeSegment_->setAutoresizingMask(slider->autoresizingMask());
  typeSegment_->setAlpha(0);
  view()->addSubview(typeSegment_);
}

void KPGlassSettings::viewDidLoad() {
  // This pointer shares ownership with the controller but points at its delegate base.
  typeSegment_->setDelegate(std::shared_ptr<oZSegmentedControlDelegate>(
      std::static_pointer_cast<KPGlassSettings>(shared_from_this()),
      static_cast<oZSegmentedControlDelegate*>(this)));
  KPDistortSliderSettings::viewDidLoad();
}

void KPGlassSettings::updateSlider() {
  const bool choosing = mCurrentCatagory == kTypeCategory;
  if (const auto slider = sliderView()) slider->setAlpha(choosing ? 0 : 1);
  if (typeSegment_) {
    typeSegment_->setAlpha(choosing ? 1 : 0);
    // The clamp keeps a stored type outside 0 to 2 from selecting a segment that does not exist.
    if (choosing) typeSegment_->setSelectedSegmentIndex(uint32_t(std::clamp(store().glassType(), 0, 2)));
  }
  KPDistortSliderSettings::updateSlider();
}

void KPGlassSettings::updateSettings() {
  if (mCurrentCatagory == kTypeCategory && typeSegment_)
    store().setGlassType(int32_t(typeSegment_->selectedSegmentIndex()));
  KPDistortSliderSettings::updateSettings();
}

// The value and the final flag are stored before the host is told, so it finds both in place.
void KPGlassSettings::segmentControlSegmentSelected(oZSegmentedControl&, int) {
  updateSettings();
  store().setFinalChange(true);
  if (const auto host = delegate()) host->toolSettingsParamsChanging();
}
