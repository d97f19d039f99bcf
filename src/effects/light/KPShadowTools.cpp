/*
 * Registers the shadow classes by name and the cast shadow's bar as a Home tool; install has to
 * run before the registries can supply them.
 */
#include "effects/light/KPShadowTools.h"

#include "classic/pages/KPHomeFrontPage.h"
#include "effects/light/KPLongShadowFilter.h"
#include "effects/light/KPLongShadowSettings.h"
#include "effects/light/KPLongShadowView.h"
#include "effects/light/KPRadialShadowFilter.h"
#include "effects/light/KPRadialShadowSettings.h"
#include "effects/light/KPRadialShadowView.h"
#include "effects/light/KPShadowBottomBar.h"
#include "features/oZFeatureClassRegistration.h"

void KPShadowTools::install() {
  featureclasses::registerTriple<KPLongShadowFilter, KPLongShadowView, KPLongShadowSettings>("KPLongShadow");
  featureclasses::registerTriple<KPRadialShadowFilter, KPRadialShadowView, KPRadialShadowSettings>(
      "KPRadialShadow");
  // Registered as a factory, not an object: each call of the lambda makes a new KPShadowBottomBar.
  KPHomeToolsBottomBar::registerTool(KPHomeFrontPage::kShadowToolName,
                                     [] { return plat::ui::ViewController::make<KPShadowBottomBar>(); });
}
