/*
 * Supplies the colour button's panel with its single slider section and with the two hooks through
 * which it reads and writes the colour, which stays in the store rather than in the panel.
 */
#include "colortools/KPColorizeSettings.h"

#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"

using plat::graphics::Color;

KPColorizeSettings::KPColorizeSettings()
    : KPColorButtonSliderSettings(std::vector<Section>{{"Opacity / Color", "colorizeAmount"}}) {}

Color KPColorizeSettings::storedColor() const {
  return oZAppData::getAppData()->featureSettings()->colorizeColor();
}

bool KPColorizeSettings::storeColor(const Color& color) {
  oZAppData::getAppData()->featureSettings()->setColorizeColor(color);
  return true;
}
