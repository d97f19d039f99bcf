/*
 * Converts the thickness between the store's scale and the slider's, and leaves the glow to the
 * base class. A stored 50 shows as 0.5 and is written back as 50.
 */
#include "effects/light/KPOutlineSettings.h"

#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"
#include "uikit/oZSlider.h"

KPOutlineSettings::KPOutlineSettings()
    : KPColorSliderSettings({{"Thickness", "outlineThickness"}, {"Glow", "outlineGlow"}},
                            {"outlineColor", "outlineColor"}) {}

void KPOutlineSettings::updateSlider() {
  KPColorSliderSettings::updateSlider();
  // Set after the base call so that the scaled value is the one that stays.
  if (const auto slider = sliderView(); slider && mCurrentCatagory == 0)
    slider->setValue(oZAppData::getAppData()->featureSettings()->outlineThickness() / kThicknessScale);
}

void KPOutlineSettings::updateSettings() {
  const auto slider = sliderView();
  // For thickness the base is bypassed, so only the scaled value is written here.
  if (!slider || mCurrentCatagory != 0) {
    KPColorSliderSettings::updateSettings();
    return;
  }
  oZAppData::getAppData()->featureSettings()->setOutlineThickness(slider->value() * kThicknessScale);
}
