/*
 * Passes the base no parameter names, so the three amounts reach a dictionary through extraParams,
 * which reads the store afresh at each call and widens its values to double.
 */
#include "colortools/KPRecoverView.h"

#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"

KPRecoverView::KPRecoverView(plat::Rect frame)
    : KPColorToolView(frame, {}, true, &oZFeatureSettingsStore::resetRecover) {}

plat::Value::Dictionary KPRecoverView::extraParams() const {
  const auto store = oZAppData::getAppData()->featureSettings();
  plat::Value::Dictionary extra;
  extra.set("recoverShadowAmount", double(store->recoverShadow()));
  extra.set("recoverHighlightAmount", double(store->recoverHighlight()));
  extra.set("recoverDetailsAmount", double(store->recoverDetails()));
  return extra;
}
