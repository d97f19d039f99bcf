/*
 * Lets a gradient, a slider and an Inward/Outward segment share the panel, showing the one that
 * fits the chosen category. loadView builds the segment and viewDidLoad connects it to this
 * object. updateSlider fills the visible control from the store, and updateOtherSettings writes
 * its value back.
 */
#include "effects/light/KPRadialShadowSettings.h"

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

std::optional<std::vector<std::string>> KPRadialShadowSettings::getSettingNames() {
  return std::vector<std::string>{L("Gradient"), L("Length"), L("Fill"), L("Type")};
}

void KPRadialShadowSettings::loadView() {
  // The base has to run first, because the segment takes its frame and resizing mask from the
  // slider.
  KPShadowEffectSettings::loadView();
  const auto slider = sliderView();
  typeSegment_ = plat::ui::View::make<oZSegmentedControl>(
      std::vector<oZSegmentedControl::Item>{L("Inward"), L("Outward")}, slider->frame(), false);
  typeSegment_->setAutoresizingMask(slider->autoresizingMask());
  // Starts hidden; updateSlider reveals it when the Type category is chosen.
  typeSegment_->setAlpha(0);
  view()->addSubview(typeSegment_);
}

void KPRadialShadowSettings::viewDidLoad() {
  // This pointer shares ownership with the settings object but points at its delegate base.
  // shared_from_this needs the object to be held by a shared_ptr already, so this cannot move into
  // the constructor.
  typeSegment_->setDelegate(std::shared_ptr<oZSegmentedControlDelegate>(
      std::static_pointer_cast<KPRadialShadowSettings>(shared_from_this()),
      static_cast<oZSegmentedControlDelegate*>(this)));
  KPShadowEffectSettings::viewDidLoad();
}

void KPRadialShadowSettings::updateSlider() {
  const auto slider = sliderView();
  // Does nothing until all three controls exist, as the code below uses them unchecked.
  if (!slider || !gradientView() || !typeSegment_) return;
  const bool sliding = mCurrentCatagory == kLength || mCurrentCatagory == kFill;
  slider->setAlpha(sliding ? 1 : 0);
  typeSegment_->setAlpha(mCurrentCatagory == kType ? 1 : 0);
  if (sliding) {
    // Length and opacity share one slider and one range: a stored 0.4 sits at 0.4 with a display
    // scale of 100.
    slider->setMinValueMaxScaleBias(0, 1, 100, 0);
    slider->setValue(mCurrentCatagory == kLength ? store().radialShadowLenght()
                                                 : store().radialShadowOpacity());
  }
  if (mCurrentCatagory == kType)
    typeSegment_->setSelectedSegmentIndex(store().radialShadowSpreadOut() ? 1 : 0);
  showGradient(mCurrentCatagory == kGradient);
}

std::shared_ptr<KPGradient> KPRadialShadowSettings::storeGradient() const {
  return store().radialShadowGradient();
}

void KPRadialShadowSettings::setStoreGradient(std::shared_ptr<KPGradient> gradient) {
  store().setRadialShadowGradient(std::move(gradient));
}

// The category decides which value is written. As the slider serves two categories, a write
// without that check would put a length into the opacity or the reverse. Segment index 1 is
// Outward and stores true, matching updateSlider.
void KPRadialShadowSettings::updateOtherSettings() {
  const auto slider = sliderView();
  if (mCurrentCatagory == kLength && slider) store().setRadialShadowLenght(slider->value());
  if (mCurrentCatagory == kFill && slider) store().setRadialShadowOpacity(slider->value());
  if (mCurrentCatagory == kType) store().setRadialShadowSpreadOut(typeSegment_->selectedSegmentIndex() == 1);
}

// The arguments are ignored, since the index is read from the segment itself. The settings are
// updated and the change marked final before the host is told, so the host's handler finds both in
// place. Without a host the store still keeps the change.
void KPRadialShadowSettings::segmentControlSegmentSelected(oZSegmentedControl&, int) {
  updateSettings();
  store().setFinalChange(true);
  if (const auto host = delegate()) host->toolSettingsParamsChanging();
}
