/*
 * Makes the light wrap available by name. The Home tool gets a factory that builds a new bar on
 * each call, while the three feature classes are registered together under one prefix.
 */
#include "effects/light/KPLightWrapTools.h"

#include "classic/pages/KPHomeFrontPage.h"
#include "effects/light/KPLightWrapBottomBar.h"
#include "effects/light/KPLightWrapFilter.h"
#include "effects/light/KPLightWrapSettings.h"
#include "effects/light/KPLightWrapView.h"
#include "features/oZFeatureClassRegistration.h"

void KPLightWrapTools::install() {
  KPHomeToolsBottomBar::registerTool(KPHomeFrontPage::kLightWrapToolName,
                                     [] { return plat::ui::ViewController::make<KPLightWrapBottomBar>(); });
  featureclasses::registerTriple<KPLightWrapFilter, KPLightWrapView, KPLightWrapSettings>("KPLightWrap");
}
