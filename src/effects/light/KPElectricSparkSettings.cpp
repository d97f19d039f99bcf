/*
 * Sets up the slider tabs and turns one of them, kRefine, upside down between store and slider.
 * The two overrides must mirror each other, or the value would flip each time the tab is shown.
 */
#include "effects/light/KPElectricSparkSettings.h"

#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"
#include "uikit/oZSlider.h"

namespace {
constexpr const char* kColor = "electricSparkColor";
}

// The order fixes the tab numbers: "Refine" must stay at position 6, counted from 0, to match
// kRefine.
KPElectricSparkSettings::KPElectricSparkSettings()
    : KPColorSliderSettings({{"Glow", "electricSparkSpread"},
                             {"Brightness", "electricSparkWidth"},
                             {"Margin", "electricSparkDistance", 200, -0.5f},
                             {"Distort", "electricSparkDistortion"},
                             {"Details", "electricSparkDetails"},
                             {"Fill", "electricSparkFill"},
                             {"Refine", "electricSparkSmoothen"},
                             {"Seed", "electricSparkSeed"}},
                            {kColor, kColor, kColor, kColor, kColor, kColor, kColor, kColor}) {}

void KPElectricSparkSettings::updateSlider() {
  KPColorSliderSettings::updateSlider();
  // Runs after the base call so that this value is the one that stays; smoothen 0.3 shows as 0.7.
  if (const auto slider = sliderView(); slider && mCurrentCatagory == kRefine)
    slider->setValue(1 - oZAppData::getAppData()->featureSettings()->electricSparkSmoothen());
}

void KPElectricSparkSettings::updateSettings() {
  const auto slider = sliderView();
  if (!slider || mCurrentCatagory != kRefine) {
    KPColorSliderSettings::updateSettings();
    return;
  }
  oZAppData::getAppData()->featureSettings()->setElectricSparkSmoothen(1 - slider->value());
}
