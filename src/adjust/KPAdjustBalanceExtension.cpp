/*
 * Moves values between three sliders and one tone of a KPLayerAdjustBalance. The adjustment's
 * currentTone picks a row of member pointers, and syncSliders and updateParams both go through
 * that row, so a slider reads and writes the same field. Without a Balance adjustment, or with a
 * tone outside 0..2, no shift is read or written.
 */
#include "adjust/KPAdjustBalanceExtension.h"

#include <array>

#include "adjust/KPLayerAdjustBalance.h"
#include "uikit/oZSegmentedControl.h"
#include "uikit/oZSlider.h"

namespace {

using Member = double KPLayerAdjustBalance::*;
// Rows follow currentTone and the segment order, columns the sliders' order red, green, blue: tone
// 1 with slider 2 is midBlue.
constexpr std::array<std::array<Member, 3>, 3> kTones{{
    {&KPLayerAdjustBalance::shadowRed, &KPLayerAdjustBalance::shadowGreen, &KPLayerAdjustBalance::shadowBlue},
    {&KPLayerAdjustBalance::midRed, &KPLayerAdjustBalance::midGreen, &KPLayerAdjustBalance::midBlue},
    {&KPLayerAdjustBalance::highRed, &KPLayerAdjustBalance::highGreen, &KPLayerAdjustBalance::highBlue},
}};

}  // namespace

KPAdjustBalanceExtension::KPAdjustBalanceExtension()
    : KPAdjustColorSliderExtension({"Shadows", "Midtone", "Highlights"}, 200) {}

KPLayerAdjustBalance* KPAdjustBalanceExtension::kind() const {
  return dynamic_cast<KPLayerAdjustBalance*>(adjust().get());
}

void KPAdjustBalanceExtension::syncSliders() {
  const auto* balance = kind();
  if (!balance || !isViewLoaded()) return;
  segment()->setSelectedSegmentIndex(uint32_t(balance->currentTone));
  if (balance->currentTone < 0 || balance->currentTone > 2) return;
  const auto& tone = kTones[size_t(balance->currentTone)];
  for (size_t k = 0; k < 3; ++k) slider(k)->setValue(float(balance->*tone[k]));
}

void KPAdjustBalanceExtension::updateParams() {
  auto* balance = kind();
  if (!balance || balance->currentTone < 0 || balance->currentTone > 2) return;
  const auto& tone = kTones[size_t(balance->currentTone)];
  for (size_t k = 0; k < 3; ++k) balance->*tone[k] = double(slider(k)->value());
}

void KPAdjustBalanceExtension::segmentControlSegmentSelected(oZSegmentedControl&, int index) {
  if (auto* balance = kind()) balance->currentTone = index;
  // Comes after the write because syncSliders reads currentTone back to pick the row it shows.
  syncSliders();
}
