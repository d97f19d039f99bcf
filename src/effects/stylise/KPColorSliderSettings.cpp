/*
 * Links each panel section to a colour in the feature settings store. The current section picks a
 * key, through which the colour is read for the button and written back after a pick, as an array
 * of red, green, blue and alpha.
 */
#include "effects/stylise/KPColorSliderSettings.h"

#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/foundation/Log.h"

using plat::graphics::Color;

KPColorSliderSettings::KPColorSliderSettings(std::vector<Section> sections,
                                             std::vector<const char*> colorKeys)
    : KPColorButtonSliderSettings(std::move(sections)), colorKeys_(std::move(colorKeys)) {}

const char* KPColorSliderSettings::colorKey() const {
  // Null for a negative section or one past the last key; both callers test for it.
  if (mCurrentCatagory < 0 || size_t(mCurrentCatagory) >= colorKeys_.size()) return nullptr;
  return colorKeys_[size_t(mCurrentCatagory)];
}

Color KPColorSliderSettings::sectionColor() const {
  const char* key = colorKey();
  const auto value = key ? oZAppData::getAppData()->featureSettings()->valueForKey(key) : std::nullopt;
  const auto* parts = value ? value->getArray() : nullptr;
  // A missing key, a missing value, a non-array and a wrong length all end here, with a log line
  // and a default colour.
  if (!parts || parts->size() != 4) {
    plat::logError("Colour panel: section {} has no colour in the store", mCurrentCatagory);
    return {};
  }
  return {(*parts)[0].asDouble(), (*parts)[1].asDouble(), (*parts)[2].asDouble(), (*parts)[3].asDouble()};
}

void KPColorSliderSettings::updateSlider() {
  KPColorButtonSliderSettings::updateSlider();
  showButtonColor(sectionColor());
}

bool KPColorSliderSettings::storeColor(const Color& color) {
  const char* key = colorKey();
  if (!key) {
    plat::logError("Colour panel: a colour was picked in section {}, which has no colour key",
                   mCurrentCatagory);
    return false;
  }
  // The component order must match the one sectionColor reads: opaque red is stored as 1, 0, 0, 1.
  oZAppData::getAppData()->featureSettings()->setValueForKey(
      plat::Value(plat::Value::Array{plat::Value(color.red), plat::Value(color.green),
                                     plat::Value(color.blue), plat::Value(color.alpha)}),
      key);
  return true;
}
