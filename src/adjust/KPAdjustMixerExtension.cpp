/*
 * Connects three sliders to the nine weights of the channel mixer, three at a time. The selected
 * segment picks a row of kOutputs: syncSliders loads that row into the sliders, and updateParams
 * writes the sliders back to it and then refreshes their snap points. Choosing another segment
 * only reloads the sliders.
 */
#include "adjust/KPAdjustMixerExtension.h"

#include <array>
#include <cmath>

#include "adjust/KPLayerAdjustMixer.h"
#include "uikit/oZSegmentedControl.h"
#include "uikit/oZSlider.h"

namespace {

using Member = double KPLayerAdjustMixer::*;
// Per output: the weights of red, green and blue into it.
constexpr std::array<std::array<Member, 3>, 3> kOutputs{{
    {&KPLayerAdjustMixer::redWeightRed, &KPLayerAdjustMixer::greenWeightRed,
     &KPLayerAdjustMixer::blueWeightRed},
    {&KPLayerAdjustMixer::redWeightGreen, &KPLayerAdjustMixer::greenWeightGreen,
     &KPLayerAdjustMixer::blueWeightGreen},
    {&KPLayerAdjustMixer::redWeightBlue, &KPLayerAdjustMixer::greenWeightBlue,
     &KPLayerAdjustMixer::blueWeightBlue},
}};

}  // namespace

KPAdjustMixerExtension::KPAdjustMixerExtension()
    : KPAdjustColorSliderExtension({"Red", "Green", "Blue"}, 400) {}

KPLayerAdjustMixer* KPAdjustMixerExtension::kind() const {
  return dynamic_cast<KPLayerAdjustMixer*>(adjust().get());
}

void KPAdjustMixerExtension::syncSliders() {
  const auto* mixer = kind();
  const uint32_t output = segment()->selectedSegmentIndex();
  // kOutputs has three rows, so a segment index above 2 must not reach it.
  if (!mixer || !isViewLoaded() || output > 2) return;
  for (size_t k = 0; k < 3; ++k) slider(k)->setValue(float(mixer->*kOutputs[output][k]));
}

void KPAdjustMixerExtension::updateParams() {
  auto* mixer = kind();
  const uint32_t output = segment()->selectedSegmentIndex();
  if (mixer && output <= 2)
    for (size_t k = 0; k < 3; ++k) mixer->*kOutputs[output][k] = double(slider(k)->value());
  // Snap points follow the slider values even when there was no mixer to write to.
  for (size_t k = 0; k < 3; ++k) updateSnapForSlider(*slider(k));
}

void KPAdjustMixerExtension::updateSnapForSlider(oZSlider& slider) {
  const float v = slider.value();
  const float d1 = std::fabs(v - 0.25f), d2 = std::fabs(v - 0.5f), d3 = std::fabs(v - 0.75f);
  // The comparisons are strict, so a tie matches no branch. At 0.6 the distances are 0.35, 0.1 and
  // 0.15, giving 0.5; at 0.375 the first two are both 0.125 and nothing is set.
  if (d2 < d1 && d2 < d3) {
    slider.setSnapAt(0.5f);
  } else if (d1 < d2 && d1 < d3) {
    slider.setSnapAt(0.25f);
  } else if (d3 < d1 && d3 < d2) {
    slider.setSnapAt(0.75f);
  }
}

void KPAdjustMixerExtension::segmentControlSegmentSelected(oZSegmentedControl&, int) {
  syncSliders();
}
