#include "effects/blur/KPBlurTools.h"

#include "effects/blur/KPVignetteFilter.h"
#include "effects/blur/KPVignetteSettings.h"
#include "effects/blur/KPVignetteView.h"
#include "features/oZFeatureClassRegistration.h"

void KPBlurTools::install() {
  featureclasses::registerTriple<KPVignetteFilter, KPVignetteView, KPVignetteSettings>("KPVignette");
}
