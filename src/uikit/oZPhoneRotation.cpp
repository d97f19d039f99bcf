/*
 * Turns the current interface orientation into an angle in radians, and yields 0 whenever the
 * autorotate setting is off.
 */
#include "uikit/oZPhoneRotation.h"

#include <numbers>

#include "core/oZAppData.h"
#include "core/oZSettings.h"

float phoneRotationAngle() {
  if (!oZSettings::getSettings().enableAutorotateForiPhone()) return 0;
  const int64_t orientation = oZAppData::getAppData()->currentOrientation();
  if (orientation == 3) return std::numbers::pi_v<float> / 2;
  if (orientation == 4) return -std::numbers::pi_v<float> / 2;
  return 0;
}
