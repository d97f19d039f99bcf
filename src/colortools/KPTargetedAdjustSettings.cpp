/*
 * Lists five sections and keeps the store's final-change flag in step with the slider:
 * willUpdateSettings clears it and didUpdateSettings sets it again.
 */
#include "colortools/KPTargetedAdjustSettings.h"

#include "core/oZAppData.h"
#include "features/KPToolSettingsDelegate.h"
#include "features/oZFeatureSettingsStore.h"

// The third and fourth values scale and shift what is shown: a stored 0.75 becomes (0.75 - 0.5) *
// 200 = 50, or 90 for hue.
KPTargetedAdjustSettings::KPTargetedAdjustSettings()
    : KPColorToolSliderSettings(
          std::vector<Section>{{"Brightness", "targetedAdjustBrightness", 200, -0.5f, true},
                               {"Contrast", "targetedAdjustContrast", 200, -0.5f, true},
                               {"Exposure", "targetedAdjustExposure", 200, -0.5f, true},
                               {"Saturation", "targetedAdjustSatutation", 200, -0.5f, true},
                               {"Hue", "targetedAdjustHue", 360, -0.5f, true}}) {}

void KPTargetedAdjustSettings::willUpdateSettings() {
  oZAppData::getAppData()->featureSettings()->setFinalChange(false);
}

void KPTargetedAdjustSettings::didUpdateSettings() {
  oZAppData::getAppData()->featureSettings()->setFinalChange(true);
}

// Switching sections is no drag, so the change is marked final before the delegate hears of it.
void KPTargetedAdjustSettings::segmentControlSegmentSelected(oZSegmentedControl&, int) {
  updateSettings();
  oZAppData::getAppData()->featureSettings()->setFinalChange(true);
  if (const auto host = delegate()) host->toolSettingsParamsChanging();
}
