/*
 * Binds each brush pass and touch view class to the name it is created by. The names are plain
 * strings, so renaming a class must leave them matching the feature catalogue.
 */
#include "brushes/KPBrushes.h"

#include "brushes/KPBrushView.h"
#include "brushes/KPCloneFilter.h"
#include "brushes/KPCloneView.h"
#include "brushes/KPPaintFilter.h"
#include "brushes/KPRetouchFilter.h"
#include "brushes/KPSmudgeFilter.h"
#include "features/oZFeatureClassRegistration.h"

void KPBrushes::install() {
  featureclasses::registerFilter<KPPaintFilter>("KPPaintFilter");
  featureclasses::registerFilter<KPCloneFilter>("KPCloneFilter");
  featureclasses::registerFilter<KPRetouchFilter>("KPRetouchFilter");
  featureclasses::registerFilter<KPSmudgeFilter>("KPSmudgeFilter");
  featureclasses::registerView<KPBrushView>("KPBrushView");
  featureclasses::registerView<KPCloneView>("KPCloneView");
}
