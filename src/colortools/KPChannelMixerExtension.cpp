/*
 * Edits the nine mixer weights three at a time. The segment itself holds the chosen output, so
 * syncSliders and updateParams both ask it which three store keys the sliders stand for.
 */
#include "colortools/KPChannelMixerExtension.h"

#include "adjust/KPAdjustMixerExtension.h"
#include "colortools/KPChannelMixerFilter.h"
#include "colortools/KPColorToolFilter.h"
#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"
#include "uikit/oZSegmentedControl.h"
#include "uikit/oZSlider.h"

namespace {

// The weight of input k in `output`; KPChannelMixerFilter lists them output
// by output.
const char* keyOf(uint32_t output, size_t k) {
  // Output 2 and input 0 give index 6, "channelMixerRedWeightBlue"; callers keep `output` within
  // 0..2.
  return KPChannelMixerFilter::kKeys[output * 3 + k];
}

}  // namespace

KPChannelMixerExtension::KPChannelMixerExtension()
    : KPAdjustColorSliderExtension({"Red", "Green", "Blue"}, 400) {}

void KPChannelMixerExtension::syncSliders() {
  if (!isViewLoaded()) return;
  const uint32_t output = segment()->selectedSegmentIndex();
  // The index is unsigned, so this one test rules out everything outside 0..2.
  if (output > 2) return;
  for (size_t k = 0; k < 3; ++k) slider(k)->setValue(KPColorToolFilter::storeValue(keyOf(output, k)));
}

void KPChannelMixerExtension::updateParams() {
  const uint32_t output = segment()->selectedSegmentIndex();
  const auto store = oZAppData::getAppData()->featureSettings();
  if (output <= 2)
    for (size_t k = 0; k < 3; ++k)
      store->setValueForKey(plat::Value(double(slider(k)->value())), keyOf(output, k));
  for (size_t k = 0; k < 3; ++k) KPAdjustMixerExtension::updateSnapForSlider(*slider(k));
}

// The passed index is ignored: syncSliders asks the control, which must already hold the new
// selection.
void KPChannelMixerExtension::segmentControlSegmentSelected(oZSegmentedControl&, int) {
  syncSliders();
}
