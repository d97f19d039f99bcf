/*
 * Moves balance values between the feature store and three sliders that serve one tone at a time.
 * The tone lives in the store, not in the segment, so both directions read it there first.
 * syncSliders fills the sliders from the store and updateParams writes them back.
 */
#include "colortools/KPBalanceExtension.h"

#include <array>

#include "colortools/KPBalanceFilter.h"
#include "colortools/KPColorToolFilter.h"
#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"
#include "uikit/oZSegmentedControl.h"
#include "uikit/oZSlider.h"

namespace {

std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

// The store key of channel k (red, green, blue) in `tone`; KPBalanceFilter
// lists the keys tone by tone.
const char* keyOf(int tone, size_t k) {
  // Tone 1 and k 2 give index 5, "balanceMBlue". The index is not checked here, so callers rule
  // out tones outside 0..2 first.
  return KPBalanceFilter::kKeys[size_t(tone) * 3 + k];
}

}  // namespace

KPBalanceExtension::KPBalanceExtension()
    : KPAdjustColorSliderExtension({"Shadows", "Midtone", "Highlights"}, 200) {}

void KPBalanceExtension::syncSliders() {
  // The segment and sliders are touched only once the view is loaded.
  if (!isViewLoaded()) return;
  const int tone = store()->balanceCurrentTone();
  segment()->setSelectedSegmentIndex(uint32_t(tone));
  if (tone < 0 || tone > 2) return;
  for (size_t k = 0; k < 3; ++k) slider(k)->setValue(KPColorToolFilter::storeValue(keyOf(tone, k)));
}

void KPBalanceExtension::updateParams() {
  const int tone = store()->balanceCurrentTone();
  if (tone < 0 || tone > 2) return;
  for (size_t k = 0; k < 3; ++k)
    store()->setValueForKey(plat::Value(double(slider(k)->value())), keyOf(tone, k));
}

void KPBalanceExtension::segmentControlSegmentSelected(oZSegmentedControl&, int index) {
  // The tone must be stored first, because syncSliders reads it back to choose the keys.
  store()->setBalanceCurrentTone(index);
  syncSliders();
}
