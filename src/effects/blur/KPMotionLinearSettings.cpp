/*
 * Offers a single section that hands showing and applying to the shared subject segment; other
 * category indices are ignored.
 */
#include "effects/blur/KPMotionLinearSettings.h"

#include "platform/foundation/Localization.h"

std::optional<std::vector<std::string>> KPMotionLinearSettings::getSettingNames() {
  return std::vector<std::string>{L("Image")};
}

void KPMotionLinearSettings::updateSlider() {
  if (mCurrentCatagory == 0) showImageSegment();
}

void KPMotionLinearSettings::updateSettings() {
  if (mCurrentCatagory == 0) applyImageSegment();
}
