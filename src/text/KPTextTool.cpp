#include "text/KPTextTool.h"

#include "features/oZFeatureClassRegistry.h"
#include "text/KPTextRenderFilter.h"
#include "text/KPTextRenderView.h"
#include "text/KPTextSettings.h"

void KPTextTool::install() {
  oZFeatureClassRegistry::registerFilter("KPTextRenderFilter",
                                         [] { return KPFilterProjector::create<KPTextRenderFilter>(); });
  oZFeatureClassRegistry::registerView(
      "KPTextRenderView", [](plat::Rect frame) { return plat::ui::View::make<KPTextRenderView>(frame); });
  oZFeatureClassRegistry::registerSettings("KPTextSettings",
                                           [] { return plat::ui::ViewController::make<KPTextSettings>(); });
}
