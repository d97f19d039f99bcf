/*
 * Ties the three Shapes classes to the single registry name "KPShape": filter, view, panel.
 */
#include "shapes/KPShapeTool.h"

#include "features/oZFeatureClassRegistration.h"
#include "shapes/KPShapeFilter.h"
#include "shapes/KPShapeSettings.h"
#include "shapes/KPShapeView.h"

void KPShapeTool::install() {
  featureclasses::registerTriple<KPShapeFilter, KPShapeView, KPShapeSettings>("KPShape");
}
