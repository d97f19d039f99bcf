/*
 * Makes the three parts of a feature by passing the record's class names to the registry; callers
 * must check each result, since an unregistered name gives null.
 */
#include "features/oZEditFeature.h"

#include "features/KPToolSettings.h"
#include "features/KPToolView.h"
#include "features/oZFeatureClassRegistry.h"
#include "gpu/KPFilterProjector.h"

std::shared_ptr<KPFilterProjector> oZEditFeature::createFilter() const {
  return oZFeatureClassRegistry::makeFilter(core_);
}

std::shared_ptr<KPToolView> oZEditFeature::createView(plat::Rect frame) const {
  return oZFeatureClassRegistry::makeView(view_, frame);
}

std::shared_ptr<KPToolSettings> oZEditFeature::createSettings() const {
  return oZFeatureClassRegistry::makeSettings(settings_);
}
