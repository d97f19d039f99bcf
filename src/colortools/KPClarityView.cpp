/*
 * Publishes clarity's values in one of two ways: a final change goes through the base class's full
 * publish, a passing one sends only amount and vibrance.
 */
#include "colortools/KPClarityView.h"

#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"

KPClarityView::KPClarityView(plat::Rect frame)
    : KPColorToolView(frame, {"clarityAmount", "clarityRadius", "clarityVibrance"}, false,
                      &oZFeatureSettingsStore::resetClarity) {}

void KPClarityView::publishParams() {
  if (oZAppData::getAppData()->featureSettings()->finalChange()) {
    KPColorToolView::publishParams();
  } else {
    publishStoreKeys({"clarityAmount", "clarityVibrance"}, {}, false);
  }
}
