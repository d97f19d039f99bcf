/*
 * Collects the group's store values for the filter and hands the group's reset to the base view.
 */
#include "effects/light/KPContourGlowView.h"

#include "core/oZAppData.h"
#include "effects/light/KPContourGlowFilter.h"
#include "features/oZFeatureSettingsStore.h"

KPContourGlowView::KPContourGlowView(plat::Rect frame, const KPContourGlowGroup& group)
    : KPColorToolView(frame, {}, false, group.reset), group_(group) {}

plat::Value::Dictionary KPContourGlowView::extraParams() const {
  const auto store = oZAppData::getAppData()->featureSettings();
  plat::Value::Dictionary params;
  // Index i pairs a store name with its filter key, so both arrays must keep the same order; a
  // value the store lacks is left out.
  for (size_t i = 0; i < KPContourGlowFilter::kKeys.size(); ++i)
    if (auto value = store->valueForKey(group_.storeKeys[i]))
      params.set(KPContourGlowFilter::kKeys[i], std::move(*value));
  return params;
}
