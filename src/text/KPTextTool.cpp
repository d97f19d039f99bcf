/*
 * Enters the text filter, view and settings panel in the feature registry, each under a string
 * equal to its class name.
 */
#include "text/KPTextTool.h"

#include "features/oZFeatureClassRegistration.h"
#include "text/KPTextRenderFilter.h"
#include "text/KPTextRenderView.h"
#include "text/KPTextSettings.h"

void KPTextTool::install() {
  featureclasses::registerFilter<KPTextRenderFilter>("KPTextRenderFilter");
  featureclasses::registerView<KPTextRenderView>("KPTextRenderView");
  featureclasses::registerSettings<KPTextSettings>("KPTextSettings");
}
